#include "ui/Theme.h"

#include <QQmlEngine>

Theme* Theme::Instance()
{
    // Never destroyed: QML engines may hold it until the very end of the process.
    static Theme* theme = new Theme();
    return theme;
}

void Theme::RegisterQml()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    qmlRegisterSingletonInstance("Zishi.Ui", 1, 0, "Theme", Instance());
}

void Theme::SetFontFamily(const QString& family)
{
    if (family == m_FontFamily)
        return;
    m_FontFamily = family;
    emit fontFamilyChanged();
}
