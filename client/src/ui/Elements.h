#pragma once

#include "engine/ImageElement.h"
#include "engine/InputElement.h"
#include "engine/TextElement.h"
#include "ui/ElementHost.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <variant>

class CommonButton;

namespace ui {

// One element of a layout, declared as a member of the form or component that uses it and resolved
// by its path when that host initialises. A missing element or one of the wrong type is logged
// ("found a Text, wanted a CommonButton") and its handle stays empty, so using it does nothing.
class ElementBase
{
  public:
    ElementBase(ElementHost* host, QString path);
    ElementBase(const ElementBase&) = delete;
    ElementBase& operator=(const ElementBase&) = delete;
    virtual ~ElementBase();

    const QString& Path() const { return m_Path; }
    QQuickItem* Item() const { return m_Item.data(); }
    explicit operator bool() const { return !m_Item.isNull(); }

    void SetVisible(bool visible) const;
    bool IsVisible() const;

  protected:
    friend class ElementHost;
    // The type this element wants, for the log line, and whether `item` is one.
    virtual const char* WantedType() const { return "Item"; }
    virtual bool Accepts(QQuickItem*) const { return true; }
    // Runs once the item is known and accepted.
    virtual void OnResolved() {}
    // Finds the item; elements that are not a node of the layout (templates) resolve otherwise.
    // Returns an error text, empty on success.
    virtual QString Resolve(QQuickItem* root);

    ElementHost* Host() const { return m_Host; }
    void Attach(QQuickItem* item) { m_Item = item; }
    // Counts the unresolved elements of a part this element drives (a panel) as the host's own.
    void ReportPartErrors(const ElementHost& part) const;

  private:
    ElementHost* m_Host;
    QString m_Path;
    QPointer<QQuickItem> m_Item;
};

// A handler bound to an element, named for the log: ZISHI_HANDLER(MainHomeTab, OnRanking) runs
// MainHomeTab::OnRanking, which returns nothing or a QCoro::Task<>. ZISHI_SUBMIT also holds a second
// tap back until the first one's work is done and while the form fades out.
template <class Host> struct Handler
{
    using Sync = void (Host::*)();
    using Async = QCoro::Task<> (Host::*)();
    std::variant<Sync, Async> method;
    const char* name;
    bool submit = false;
};
template <class Host> Handler<Host> MakeHandler(void (Host::*m)(), const char* name, bool submit)
{
    return {m, name, submit};
}
template <class Host> Handler<Host> MakeHandler(QCoro::Task<> (Host::*m)(), const char* name, bool submit)
{
    return {m, name, submit};
}

// Runs a bound handler on its host, as a tap does.
template <class Host> void Invoke(Host* host, const Handler<Host>& handler)
{
    ElementHost* base = host;
    if (handler.submit && !base->BeginSubmit())
        return;
    std::function<void()> done;
    if (handler.submit)
        done = [flag = base->SubmitFlag()] { flag->busy = false; };
    if (const auto* sync = std::get_if<typename Handler<Host>::Sync>(&handler.method)) {
        Dispatch::Run(handler.name, [&] { (host->*(*sync))(); });
        if (done)
            done();
        return;
    }
    const auto async = std::get<typename Handler<Host>::Async>(handler.method);
    Dispatch::Start(handler.name, [host, async] { return (host->*async)(); }, std::move(done));
}

// Any item: a container, a panel shown or hidden.
class Node : public ElementBase
{
  public:
    using ElementBase::ElementBase;
    QQuickItem* operator->() const { return ElementBase::Item(); }
};

// A text element (Text, Label); its text is set from code.
class Label : public ElementBase, public engine::TextElement
{
  public:
    using ElementBase::ElementBase;
    using ElementBase::Item;
    using ElementBase::SetVisible;
    // Shows as much of `value` as fits, ending with "…" when cut.
    void SetTextWithEllipsis(const QString& value) const;

  protected:
    const char* WantedType() const override { return "Text"; }
    bool Accepts(QQuickItem* item) const override;
    void OnResolved() override;
};

// A text input (TextField, TextInput, TextArea).
class Input : public ElementBase, public engine::InputElement
{
  public:
    using ElementBase::ElementBase;
    using ElementBase::Item;

  protected:
    const char* WantedType() const override { return "text input"; }
    bool Accepts(QQuickItem* item) const override;
    void OnResolved() override;
};

// An image (ImageItem, or anything with a `source`).
class Image : public ElementBase, public engine::ImageElement
{
  public:
    using ElementBase::ElementBase;
    using ElementBase::Item;
    using ElementBase::SetVisible;

  protected:
    const char* WantedType() const override { return "image"; }
    bool Accepts(QQuickItem* item) const override;
    void OnResolved() override;
};

// A CommonButton, optionally with the handler its taps run.
class Button : public ElementBase
{
  public:
    Button(ElementHost* host, QString path) : ElementBase(host, std::move(path)) {}
    template <class Host>
    Button(Host* host, QString path, Handler<Host> handler) : ElementBase(host, std::move(path))
    {
        m_State->onClick = [host, handler] { Invoke(host, handler); };
    }

    CommonButton* operator->() const;
    CommonButton* Get() const;
    // The text of the button's child text element (its "Label").
    void SetLabel(const QString& text) const;
    QString Label() const;
    // Whether taps reach the handler; a disabled button keeps its look.
    void SetInteractable(bool on) const;
    // Drawn as available or not; taps reach the handler either way.
    void SetAvailable(bool available) const;
    // Runs the bound handler as a tap would.
    void Tap() const;

  protected:
    const char* WantedType() const override { return "CommonButton"; }
    bool Accepts(QQuickItem* item) const override;
    void OnResolved() override;

  private:
    // Shared with the button's listener, which may outlive this handle.
    struct State
    {
        std::function<void()> onClick;
        bool interactable = true;
    };
    std::shared_ptr<State> m_State = std::make_shared<State>();
};

// A drop-down (a ComboBox): its options, its value, and every change of the value, by the player
// or by code.
class Dropdown : public ElementBase
{
  public:
    using ElementBase::ElementBase;

    void SetOptions(const QStringList& options) const;
    QStringList Options() const;
    int Value() const;
    void SetValue(int index) const;
    void OnValueChanged(std::function<void(int)> action);

  protected:
    const char* WantedType() const override { return "ComboBox"; }
    bool Accepts(QQuickItem* item) const override;
    void OnResolved() override;

  private:
    // Shared with the item's signal relay, which may outlive this handle.
    std::shared_ptr<std::function<void(int)>> m_OnChanged = std::make_shared<std::function<void(int)>>();
};

// An item of a C++ type, e.g. Ref<engine::DrawingLayer>.
template <class T> class Ref : public ElementBase
{
  public:
    using ElementBase::ElementBase;
    T* operator->() const { return Get(); }
    T* Get() const { return qobject_cast<T*>(Item()); }

  protected:
    const char* WantedType() const override { return T::staticMetaObject.className(); }
    bool Accepts(QQuickItem* item) const override { return qobject_cast<T*>(item) != nullptr; }
};

} // namespace ui

#define ZISHI_HANDLER(Host, Method) ::ui::MakeHandler(&Host::Method, #Host "." #Method, false)
#define ZISHI_SUBMIT(Host, Method) ::ui::MakeHandler(&Host::Method, #Host "." #Method, true)
