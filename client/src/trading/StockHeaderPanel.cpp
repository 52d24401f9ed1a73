#include "trading/StockHeaderPanel.h"

#include "trading/StockFigures.h"

void StockHeaderPanel::Clear(int id)
{
    txtName.SetText(QString());
    txtGlyph.SetText(QString());
    txtDescription.SetText(QString());
    txtCode.SetText(StockFigures::CodeLine(id));
    txtStatus.SetText(QString());
}

void StockHeaderPanel::Show(const StockDetail& detail)
{
    const auto& info = detail.stock();
    const QString name = QString::fromStdString(info.name());
    txtName.SetText(name);
    txtGlyph.SetText(name.left(4));
    txtDescription.SetText(QString::fromStdString(info.description()));
    txtCode.SetText(StockFigures::CodeLine(info.id()));
    txtStatus.SetText(StockFigures::StatusLine(detail));
}
