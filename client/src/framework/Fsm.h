#pragma once

#include <QString>
#include <any>
#include <functional>
#include <map>
#include <memory>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "engine/Log.h"

namespace fw {

class ProcedureBase;

// The machine that runs the procedures. Exactly one state is current while it runs; a state hands
// over only from its own OnUpdate, and the machine carries typed values between states under
// string keys.
class Fsm
{
  public:
    Fsm();
    ~Fsm();
    Fsm(const Fsm&) = delete;
    Fsm& operator=(const Fsm&) = delete;

    // Takes ownership and calls OnInit. A second state of the same type is refused.
    bool AddState(std::unique_ptr<ProcedureBase> state);

    bool Start(std::type_index type);
    template <class T> bool Start() { return Start(std::type_index(typeid(T))); }

    bool IsRunning() const { return m_Current != nullptr; }
    ProcedureBase* CurrentState() const { return m_Current; }
    // Scaled seconds spent in the current state; 0 right after a change.
    float CurrentStateTime() const { return m_CurrentTime; }

    ProcedureBase* GetState(std::type_index type) const;
    template <class T> T* GetState() const { return static_cast<T*>(GetState(std::type_index(typeid(T)))); }
    bool HasState(std::type_index type) const { return GetState(type) != nullptr; }
    std::vector<ProcedureBase*> GetAllStates() const;

    // One turn: the current state's OnUpdate, then the change it asked for, if any, and the new
    // state's first OnUpdate (with no time passed) at once, and so on for at most one change per state.
    void Update(float elapse, float realElapse);

    // Leaves the current state with isShutdown = true, destroys every state and clears the data.
    void Shutdown();

    // Told of every change between the old state's OnLeave and the new one's OnEnter, so what the old
    // state left in the data is still as it left it. For diagnostics and tests; one observer at most.
    void SetChangeObserver(std::function<void(const ProcedureBase* from, const ProcedureBase* to)> observer)
    {
        m_ChangeObserver = std::move(observer);
    }

    // Used by ProcedureBase::ChangeState. Honoured only while `from` is inside its OnUpdate.
    void RequestChange(const ProcedureBase* from, std::type_index to);

    // Values are stored with their exact type (an int is not a qint64). String literals are kept
    // as QString so that GetData<QString> finds them.
    template <class T> void SetData(const QString& name, T value)
    {
        using V = std::decay_t<T>;
        if (name.isEmpty()) {
            Log::Error(QStringLiteral("Data name is invalid."));
            return;
        }
        if constexpr (std::is_same_v<V, const char*> || std::is_same_v<V, char*>)
            m_Data[name] = QString::fromUtf8(value);
        else
            m_Data[name] = std::any(std::move(value));
    }

    // A missing name or a value of another type logs an error and gives T's default.
    template <class T> T GetData(const QString& name) const
    {
        const auto it = m_Data.find(name);
        if (it == m_Data.end()) {
            Log::Error(QStringLiteral("Data '%1' does not exist.").arg(name));
            return T{};
        }
        if (const T* value = std::any_cast<T>(&it->second))
            return *value;
        Log::Error(QStringLiteral("Data '%1' is not of the requested type.").arg(name));
        return T{};
    }

    bool HasData(const QString& name) const { return m_Data.count(name) > 0; }
    bool RemoveData(const QString& name) { return m_Data.erase(name) > 0; }
    void RemoveAllData() { m_Data.clear(); }
    int DataCount() const { return static_cast<int>(m_Data.size()); }

  private:
    bool ApplyPendingChange();

    std::vector<std::unique_ptr<ProcedureBase>> m_States;
    ProcedureBase* m_Current = nullptr;
    const ProcedureBase* m_Updating = nullptr;
    ProcedureBase* m_Pending = nullptr;
    float m_CurrentTime = 0.0f;
    bool m_ShuttingDown = false;
    bool m_ShutdownDeferred = false;
    std::map<QString, std::any> m_Data;
    std::function<void(const ProcedureBase*, const ProcedureBase*)> m_ChangeObserver;
};

using ProcedureOwner = Fsm;

} // namespace fw
