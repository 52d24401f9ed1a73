#pragma once

#include "ui/Elements.h"
#include "ui/UGuiComponent.h"

#include <functional>

// A level beside the order ticket; its texts are set when it is made, and a tap runs its action.
class TicketLevelRow : public UGuiComponent
{
  public:
    void SetAction(std::function<void()> action) { m_Action = std::move(action); }

  private:
    void OnTap()
    {
        if (m_Action)
            m_Action();
    }

    ui::Button button{this, "Button", ZISHI_HANDLER(TicketLevelRow, OnTap)};
    std::function<void()> m_Action;
};
