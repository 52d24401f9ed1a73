#pragma once

#include "ui/Elements.h"

#include <type_traits>
#include <utility>

class UGuiComponent;

namespace ui {

// A part of the host's layout (a card of a screen) driven by a component of its own, declared like
// any element:
//
//   ui::Panel<OrderBookPanel> book{this, "Scroll/Content/Book"};
//
// When the host resolves its elements, the panel is attached to the item at the path: it resolves
// its own elements from there, and any it misses count as the host's, so the catalogue test sees
// them. The host reaches it with `book->Show(...)`.
template <class P> class Panel : public ElementBase
{
    static_assert(std::is_base_of_v<UGuiComponent, P>, "a panel is a UGuiComponent");

  public:
    Panel(ElementHost* host, QString path) : ElementBase(host, std::move(path)) {}

    P* operator->() { return &m_Panel; }
    const P* operator->() const { return &m_Panel; }
    P& operator*() { return m_Panel; }
    const P& operator*() const { return m_Panel; }

  protected:
    void OnResolved() override
    {
        m_Panel.Attach(Item());
        ReportPartErrors(m_Panel);
    }

  private:
    P m_Panel;
};

} // namespace ui
