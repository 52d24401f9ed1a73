#pragma once

#include "lists/ListItemData.h"
#include "ui/Elements.h"
#include "ui/RowModel.h"
#include "ui/UGuiComponent.h"

#include <functional>
#include <vector>

// A row of the common list: three texts, which the row's data fills, and its button.
class CommonListItem : public UGuiComponent
{
  public:
    // The roles the row's layout takes from a model of list rows.
    static std::vector<ui::RowModel<ListItemData>::Role> Roles();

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
