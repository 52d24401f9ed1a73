#pragma once

#include "ui/Dispatch.h"
#include "ui/InputHold.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QStringList>

#include <functional>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

namespace ui {

class ElementBase;

// What forms and their sub-panels have in common: elements declared as members and resolved by path
// from one root, handlers that never let a failure reach Qt's event loop, and async work scoped to
// the current opening.
class ElementHost
{
  public:
    ElementHost() = default;
    ElementHost(const ElementHost&) = delete;
    ElementHost& operator=(const ElementHost&) = delete;
    virtual ~ElementHost();

    // The item every declared path starts from.
    virtual QQuickItem* RootItem() const = 0;
    // How log lines name this host: the form's asset or the component's item.
    virtual QString HostName() const;

    // The element at `path` under the root; a missing one is logged with the host and the path.
    QQuickItem* Find(const QString& path) const;

    // One line per declared element that did not resolve: missing, or of the wrong type.
    const QStringList& ElementErrors() const { return m_ElementErrors; }

    // A mark of the current opening; it stops being current when the host closes or opens again,
    // and when the host is destroyed.
    class Opening
    {
      public:
        Opening() = default;
        bool IsCurrent() const;
        // Throws OpeningEnded when no longer current.
        void Check() const;

      private:
        friend class ElementHost;
        std::weak_ptr<const int> m_State;
        int m_Serial = -1;
    };
    Opening CurrentOpening() const;

    // Awaits `task` and then throws OpeningEnded unless this opening is still current, so a late
    // reply, or a late failure, never acts on a closed or re-opened instance. Input to the window is
    // held meanwhile (InputHold): what the screen shows stays as it is until the reply is in. Holds no
    // reference to the host.
    template <class T> QCoro::Task<T> Scoped(QCoro::Task<T> task) const
    {
        return ScopedIn(CurrentOpening(), std::move(task), Hold::Input);
    }
    // The same without holding input, for what a screen fetches after it is filled (a picture).
    template <class T> QCoro::Task<T> ScopedInBackground(QCoro::Task<T> task) const
    {
        return ScopedIn(CurrentOpening(), std::move(task), Hold::None);
    }
    enum class Hold
    {
        Input,
        None
    };
    template <class T> static QCoro::Task<T> ScopedIn(Opening opening, QCoro::Task<T> task, Hold hold = Hold::Input)
    {
        std::optional<InputHold::Token> held;
        if (hold == Hold::Input)
            held.emplace();
        std::exception_ptr failure;
        if constexpr (std::is_void_v<T>) {
            try {
                co_await std::move(task);
            } catch (...) {
                failure = std::current_exception();
            }
            held.reset();
            opening.Check();
            if (failure)
                std::rethrow_exception(failure);
        } else {
            std::optional<T> value;
            try {
                value.emplace(co_await std::move(task));
            } catch (...) {
                failure = std::current_exception();
            }
            held.reset();
            opening.Check();
            if (failure)
                std::rethrow_exception(failure);
            co_return std::move(*value);
        }
    }

    // The submit guard of confirm buttons: one tap, one request. A submit starts only when none is
    // in flight and the host takes one (a closing form does not); it ends when its handler ends.
    bool IsSubmitting() const { return m_Submit->busy; }

  protected:
    // Resolves every declared element under RootItem(), logging what is missing or mistyped.
    void ResolveElements();
    // A new opening begins: earlier scoped awaits stop being current.
    void NextOpening();
    // Counts a sub-panel's unresolved elements as this host's own (tabs of a form, for one check).
    void AddPartErrors(const ElementHost& part);
    virtual bool AcceptsSubmit() const { return true; }

  public:
    // Used by the handler bindings of elements.
    bool BeginSubmit();
    struct SubmitState
    {
        bool busy = false;
    };
    std::shared_ptr<SubmitState> SubmitFlag() const { return m_Submit; }

  private:
    friend class ElementBase;
    void Register(ElementBase* element) { m_Elements.push_back(element); }
    void Unregister(ElementBase* element);

    std::vector<ElementBase*> m_Elements;
    QStringList m_ElementErrors;
    std::shared_ptr<int> m_Opening = std::make_shared<int>(0);
    std::shared_ptr<SubmitState> m_Submit = std::make_shared<SubmitState>();
};

} // namespace ui
