#pragma once

#include "ui/Elements.h"
#include "ui/UGuiComponent.h"

#include <functional>

// A row of the common list: three texts, which the row's data fills, and its button.
class CommonListItem : public UGuiComponent
{
  public:
    // What a tap on the row runs.
    void OnTap(std::function<void()> action) { m_OnTap = std::move(action); }

    ui::Node background{this, "Button/Background"};
    ui::Label left{this, "Left"};
    ui::Label bottom{this, "Bottom"};
    ui::Label right{this, "Right"};

  private:
    void Tap()
    {
        if (m_OnTap)
            m_OnTap();
    }

    ui::Button button{this, "Button", ZISHI_HANDLER(CommonListItem, Tap)};
    std::function<void()> m_OnTap;
};
