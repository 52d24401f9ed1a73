#include "market/TabViewController.h"

#include "ui/Property.h"

void TabViewController::Start(std::vector<TabComponent*> views, std::vector<const ui::Button*> buttons, int currentTab)
{
    m_Views = std::move(views);
    m_Buttons = std::move(buttons);
    m_CurrentTab = currentTab;
    m_Started = true;
    MarkSelected();
    // Hidden first, so the one shown runs its steps with the others already out of the way.
    for (int i = 0; i < int(m_Views.size()); ++i)
        if (i != m_CurrentTab && m_Views[i])
            m_Views[i]->SetShown(false);
    if (TabComponent* view = CurrentView())
        view->SetShown(true);
}

void TabViewController::Select(int tab)
{
    // Start does not check its index this way; one out of range hides all views and leaves
    // CurrentView null.
    if (tab == m_CurrentTab || tab < 0 || tab >= int(m_Views.size()))
        return;
    if (TabComponent* old = CurrentView())
        old->SetShown(false);
    // The index moves before the new view is shown, so whatever that view runs on being shown
    // already sees the new tab as current.
    m_CurrentTab = tab;
    MarkSelected();
    if (TabComponent* view = CurrentView())
        view->SetShown(true);
}

TabComponent* TabViewController::CurrentView() const
{
    return m_CurrentTab >= 0 && m_CurrentTab < int(m_Views.size()) ? m_Views[size_t(m_CurrentTab)] : nullptr;
}

void TabViewController::MarkSelected() const
{
    for (int i = 0; i < int(m_Buttons.size()); ++i)
        if (m_Buttons[i])
            ui::SetProperty(m_Buttons[i]->Item(), "selected", i == m_CurrentTab);
}
