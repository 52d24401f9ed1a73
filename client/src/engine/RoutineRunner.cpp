#include "engine/RoutineRunner.h"

#include <exception>
#include <vector>

#include "engine/FrameClock.h"
#include "engine/Log.h"

namespace engine {

struct RoutineRunner::Entry
{
    int id = 0;
    Routine routine;
    bool stopped = false;
};

RoutineRunner::RoutineRunner() : m_Alive(std::make_shared<bool>(true)) {}

RoutineRunner::~RoutineRunner()
{
    *m_Alive = false;
    for (auto& [id, entry] : m_Running)
        entry->stopped = true;
    QObject::disconnect(m_Tick);
}

int RoutineRunner::Start(Routine routine)
{
    auto entry = std::make_shared<Entry>();
    entry->id = m_NextId++;
    entry->routine = std::move(routine);
    m_Running.emplace(entry->id, entry);
    const int id = entry->id;
    if (StepEntry(entry, 0.0f))
        UpdateConnection();
    return id;
}

void RoutineRunner::Stop(int id)
{
    auto it = m_Running.find(id);
    if (it == m_Running.end())
        return;
    it->second->stopped = true;
    m_Running.erase(it);
    UpdateConnection();
}

void RoutineRunner::StopAll()
{
    for (auto& [id, entry] : m_Running)
        entry->stopped = true;
    m_Running.clear();
    UpdateConnection();
}

bool RoutineRunner::IsRunning(int id) const
{
    return m_Running.count(id) > 0;
}

int RoutineRunner::Count() const
{
    return static_cast<int>(m_Running.size());
}

void RoutineRunner::StepAll(float dt)
{
    // A snapshot: routines started during this frame take their next step on the next frame,
    // and ones stopped during it are skipped through their flag.
    std::vector<std::shared_ptr<Entry>> snapshot;
    snapshot.reserve(m_Running.size());
    for (auto& [id, entry] : m_Running)
        snapshot.push_back(entry);
    for (const auto& entry : snapshot) {
        if (entry->stopped)
            continue;
        if (!StepEntry(entry, dt))
            return;
    }
    UpdateConnection();
}

bool RoutineRunner::StepEntry(const std::shared_ptr<Entry>& entry, float dt)
{
    // Keeps both the entry and the alive flag around even if the step destroys this runner
    // (a toast line that deletes itself at the end of its own routine).
    std::shared_ptr<Entry> keep = entry;
    std::shared_ptr<bool> alive = m_Alive;
    bool finished = true;
    try {
        finished = keep->routine(dt);
    } catch (const std::exception& e) {
        Log::Error(QStringLiteral("Routine failed: %1").arg(QString::fromUtf8(e.what())));
    } catch (...) {
        Log::Error(QStringLiteral("Routine failed with an unknown exception."));
    }
    if (!*alive)
        return false;
    if (finished && !keep->stopped) {
        keep->stopped = true;
        m_Running.erase(keep->id);
    }
    return true;
}

void RoutineRunner::UpdateConnection()
{
    const bool connected = static_cast<bool>(m_Tick);
    if (!m_Running.empty() && !connected) {
        m_Tick = QObject::connect(FrameClock::Instance(), &FrameClock::Tick,
                                  [this](float elapse, float) { StepAll(elapse); });
    } else if (m_Running.empty() && connected) {
        QObject::disconnect(m_Tick);
        m_Tick = {};
    }
    FrameClock::Keep(m_Demand, !m_Running.empty());
}

} // namespace engine
