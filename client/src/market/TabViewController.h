#pragma once

#include "ui/Elements.h"
#include "ui/TabComponent.h"

#include <vector>

// The bottom bar and the views of a tabbed form: exactly one view shown, the button of the shown
// view marked selected. Selecting the shown tab again does nothing and fetches nothing.
class TabViewController
{
  public:
    // Shows views[currentTab], hides the others; buttons[i] selects views[i].
    void Start(std::vector<TabComponent*> views, std::vector<const ui::Button*> buttons, int currentTab);
    void Select(int tab);
    int CurrentTab() const { return m_CurrentTab; }
    TabComponent* CurrentView() const;
    bool HasStarted() const { return m_Started; }

  private:
    void MarkSelected() const;

    std::vector<TabComponent*> m_Views;
    std::vector<const ui::Button*> m_Buttons;
    int m_CurrentTab = 0;
    bool m_Started = false;
};
