#pragma once

#include "lists/ListItemData.h"
#include "ui/Elements.h"
#include "ui/UGuiComponent.h"

// A row of the common list: three texts and, when the row has an action, a tap that runs it.
class CommonListItem : public UGuiComponent
{
  public:
    void Init(const ListItemData& data);

    ui::Node background{this, "Button/Background"};
    ui::Label left{this, "Left"};
    ui::Label bottom{this, "Bottom"};
    ui::Label right{this, "Right"};

  private:
    void OnTap();

    ui::Button button{this, "Button", ZISHI_HANDLER(CommonListItem, OnTap)};
    std::function<void()> m_Action;
};
