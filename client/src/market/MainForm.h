#pragma once

#include "data/LiveChangedEventArgs.h"
#include "market/TabViewController.h"
#include "ui/Elements.h"
#include "ui/EventListener.h"
#include "ui/Form.h"
#include "ui/Property.h"

#include <memory>
#include <vector>

class MainHomeTab;
class MainMarketTab;
class MainStockTab;
class MainSocialTab;
class MainSettingTab;

// The screen a signed-in player lives in: five views under Content, one shown at a time, chosen by
// the bottom bar. Every view fetches what it shows each time it is shown. The social button carries
// the inbox's unread count.
class MainForm : public ui::Form<MainForm>
{
  public:
    static constexpr UIFormId Id = UIFormId::MainForm;
    // The preference whose existence means the tutorial was finished or skipped.
    static inline const QString GuideKey = QStringLiteral("GuideKeyV0.2");
    enum Tab { Home = 0, Market = 1, Stock = 2, Social = 3, Setting = 4 };

    MainForm();
    ~MainForm() override;

    TabViewController& Tabs() { return m_Tabs; }
    MainHomeTab& HomeTab() const { return *m_Home; }
    MainMarketTab& MarketTab() const { return *m_Market; }
    MainStockTab& StockTab() const { return *m_Stock; }
    MainSocialTab& SocialTab() const { return *m_Social; }
    MainSettingTab& SettingTab() const { return *m_Setting; }

    // Starts the tutorial layer (again): the tutorial runs from its first step.
    static void ActivateTutorial();

    // Navigation is the tab controller's; these only select the tab.
    void OnNavHome() { m_Tabs.Select(Home); }
    void OnNavMarket() { m_Tabs.Select(Market); }
    void OnNavStock() { m_Tabs.Select(Stock); }
    void OnNavSocial() { m_Tabs.Select(Social); }
    void OnNavSetting() { m_Tabs.Select(Setting); }

  protected:
    void OnInit(std::any userData) override;
    void OnOpen() override;

  private:
    // Starts the tutorial layer unless the tutorial was finished or skipped.
    void CheckTutorial() const;
    void OnLive(const LiveChangedEventArgs& changed);
    void ShowUnread();

    std::unique_ptr<MainHomeTab> m_Home;
    std::unique_ptr<MainMarketTab> m_Market;
    std::unique_ptr<MainStockTab> m_Stock;
    std::unique_ptr<MainSocialTab> m_Social;
    std::unique_ptr<MainSettingTab> m_Setting;
    TabViewController m_Tabs;
    bool m_Opened = false;

    ui::Node viewHome{this, "Content/MainHomeTab"};
    ui::Node viewMarket{this, "Content/MainMarketTab"};
    ui::Node viewStock{this, "Content/MainStockTab"};
    ui::Node viewSocial{this, "Content/MainSocialTab"};
    ui::Node viewSetting{this, "Content/MainSettingTab"};
    ui::Button btnHome{this, "Bottom/1", ZISHI_HANDLER(MainForm, OnNavHome)};
    ui::Button btnMarket{this, "Bottom/2", ZISHI_HANDLER(MainForm, OnNavMarket)};
    ui::Button btnStock{this, "Bottom/3", ZISHI_HANDLER(MainForm, OnNavStock)};
    ui::Button btnSocial{this, "Bottom/4", ZISHI_HANDLER(MainForm, OnNavSocial)};
    ui::Button btnSetting{this, "Bottom/Setting", ZISHI_HANDLER(MainForm, OnNavSetting)};
    ui::Property<int> socialBadge{this, "Bottom/4", "badge"};
    ui::On<LiveChangedEventArgs> liveChanged{this, ZISHI_EVENT(MainForm, OnLive)};
};
