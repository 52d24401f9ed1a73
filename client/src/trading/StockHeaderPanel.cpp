#include "trading/StockHeaderPanel.h"

#include "core/GameEntry.h"
#include "trading/StockFigures.h"
#include "ui/UIExtension.h"

StockHeaderPanel::StockHeaderPanel() : m_Avatar(std::make_unique<StockAvatar>()) {}

StockHeaderPanel::~StockHeaderPanel() = default;

void StockHeaderPanel::OnAttached()
{
    m_Avatar->SetImage(&imgIcon, QUrl());
}

void StockHeaderPanel::Clear(int id)
{
    m_Info.reset();
    m_Owner = false;
    txtName.SetText(QString());
    txtGlyph.SetText(QString());
    txtDescription.SetText(QString());
    txtCode.SetText(StockFigures::CodeLine(id));
    txtStatus.SetText(QString());
    btnManage.SetVisible(false);
    btnIcon.SetInteractable(false);
}

void StockHeaderPanel::Show(const StockDetail& detail, bool owner)
{
    const StockInfo& info = detail.stock();
    m_Info = std::make_unique<StockInfo>(info);
    m_Owner = owner;
    btnManage.SetVisible(owner);
    btnIcon.SetInteractable(owner);
    const QString name = QString::fromStdString(info.name());
    txtName.SetText(name);
    txtGlyph.SetText(name.left(4));
    txtDescription.SetText(QString::fromStdString(info.description()));
    txtCode.SetText(StockFigures::CodeLine(info.id()));
    txtStatus.SetText(StockFigures::StatusLine(detail));
}

void StockHeaderPanel::OnIcon()
{
    if (m_Info && m_Owner)
        m_Avatar->OnIcon(m_Info->id());
}

void StockHeaderPanel::OnManage()
{
    if (m_Info && m_Owner)
        UIExtension::OpenUIForm(GameEntry::UI, UIFormId::SetStockForm, *m_Info);
}
