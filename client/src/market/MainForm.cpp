#include "market/MainForm.h"

#include "core/GameEntry.h"
#include "data/GameDataComponent.h"
#include "framework/SettingComponent.h"
#include "market/MainHomeTab.h"
#include "market/MainMarketTab.h"
#include "market/MainSettingTab.h"
#include "market/MainStockTab.h"
#include "social/MainSocialTab.h"

#include <QQuickItem>

MainForm::MainForm()
    : m_Home(std::make_unique<MainHomeTab>()), m_Market(std::make_unique<MainMarketTab>()),
      m_Stock(std::make_unique<MainStockTab>()), m_Social(std::make_unique<MainSocialTab>()),
      m_Setting(std::make_unique<MainSettingTab>())
{
}

MainForm::~MainForm() = default;

void MainForm::OnInit(std::any userData)
{
    Form::OnInit(std::move(userData));
    const std::pair<TabComponent*, const ui::Node*> views[] = {
        {m_Home.get(), &viewHome},     {m_Market.get(), &viewMarket},   {m_Stock.get(), &viewStock},
        {m_Social.get(), &viewSocial}, {m_Setting.get(), &viewSetting},
    };
    for (const auto& [tab, view] : views) {
        tab->Attach(view->Item());
        AddPartErrors(*tab);
    }
}

void MainForm::OnOpen()
{
    if (!m_Opened) {
        m_Opened = true;
        // The authored first tab is the overview; starting shows it, which runs its first fetch.
        m_Tabs.Start({m_Home.get(), m_Market.get(), m_Stock.get(), m_Social.get(), m_Setting.get()},
                     {&btnHome, &btnMarket, &btnStock, &btnSocial, &btnSetting}, Home);
    } else if (TabComponent* view = m_Tabs.CurrentView()) {
        // A reused instance opens on the tab it showed last, which is shown anew.
        view->SetShown(true);
    }
    ShowUnread();
    CheckTutorial();
}

void MainForm::OnLive(const LiveChangedEventArgs& changed)
{
    if (changed.inbox)
        ShowUnread();
}

void MainForm::ShowUnread()
{
    socialBadge.Set(GameEntry::GameData ? GameEntry::GameData->live->Unread() : 0);
}

void MainForm::CheckTutorial() const
{
    fw::SettingComponent* settings = GameEntry::Setting;
    if (settings && settings->HasSetting(GuideKey))
        return;
    ActivateTutorial();
}

void MainForm::ActivateTutorial()
{
    // Activating the layer starts the tutorial, which stores the key when it ends or is skipped.
    if (QQuickItem* guide = GameEntry::GuideObject)
        guide->setVisible(true);
}
