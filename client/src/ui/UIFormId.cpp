#include "ui/UIFormId.h"

QString UIFormIdName(UIFormId id)
{
    switch (id) {
    case UIFormId::Undefined:
        return QStringLiteral("Undefined");
#define ZISHI_UI_FORM(name, value)                                                                                     \
    case UIFormId::name:                                                                                               \
        return QStringLiteral(#name);
#include "ui/UIFormList.inc"
#undef ZISHI_UI_FORM
    default:
        return QString::number(int(id));
    }
}
