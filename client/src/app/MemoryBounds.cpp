#include "MemoryBounds.h"

#include <malloc.h>

namespace MemoryBounds {
void Apply()
{
    mallopt(M_ARENA_MAX, MallocArenas);
}

Trimmer::Trimmer()
{
    m_thread = std::thread([this] {
        std::unique_lock lock(m_mutex);
        while (!m_wake.wait_for(lock, TrimEvery, [this] { return m_stop; }))
            malloc_trim(0);
    });
}

Trimmer::~Trimmer()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
}
} // namespace MemoryBounds
