/*
 * Supplies the default hook behaviour of a form: open and resume show its item, close and pause
 * hide it, and the remaining hooks do nothing. A pause leaves the form available, since only open
 * and close change that flag.
 */
#include "framework/UIFormLogic.h"

#include <QQuickItem>

namespace fw {

UIFormLogic::~UIFormLogic() = default;

QQuickItem* UIFormLogic::Item() const
{
    return m_Item.data();
}

void UIFormLogic::SetVisible(bool visible)
{
    // Stored even when the item is gone, so Visible() tells what was last requested, not what the
    // item shows.
    m_Visible = visible;
    if (m_Item)
        m_Item->setVisible(visible);
}

void UIFormLogic::OnInit(std::any) {}

void UIFormLogic::OnRecycle() {}

void UIFormLogic::OnOpen(std::any)
{
    m_Available = true;
    SetVisible(true);
}

void UIFormLogic::OnClose(bool, std::any)
{
    SetVisible(false);
    m_Available = false;
}

void UIFormLogic::OnPause()
{
    SetVisible(false);
}

void UIFormLogic::OnResume()
{
    SetVisible(true);
}

void UIFormLogic::OnCover() {}

void UIFormLogic::OnReveal() {}

void UIFormLogic::OnRefocus(std::any) {}

void UIFormLogic::OnUpdate(float, float) {}

void UIFormLogic::OnDepthChanged(int, int) {}

} // namespace fw
