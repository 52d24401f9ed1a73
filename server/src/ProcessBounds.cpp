#include "ProcessBounds.h"

#include <malloc.h>
#include <pthread.h>

#include <cstdio>

namespace ProcessBounds {
void Apply()
{
    mallopt(M_ARENA_MAX, MallocArenas);
    // A fixed threshold: glibc would otherwise raise it after each large free and keep the blocks.
    mallopt(M_MMAP_THRESHOLD, static_cast<int>(MmapThresholdBytes));
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, ThreadStackBytes);
    if (pthread_setattr_default_np(&attr) != 0)
        std::fprintf(stderr, "zishi-server: cannot set the threads' stack size\n");
    pthread_attr_destroy(&attr);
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
} // namespace ProcessBounds
