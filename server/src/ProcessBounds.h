#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

// What the process reserves and keeps, so that it runs under an address-space limit of 2 GiB and
// gives memory back once a flood is over. Without these, glibc reserves 64 MiB for each of up to
// eight malloc arenas per core and 8 MiB of stack for every thread (gigabytes of address space on
// an idle server), and memory freed after a flood stays with the process.
namespace ProcessBounds {
constexpr int MallocArenas = 4;
constexpr size_t ThreadStackBytes = 512 * 1024;
constexpr size_t MmapThresholdBytes = 128 * 1024; // larger blocks go straight back when freed
constexpr std::chrono::seconds TrimEvery{5};

// Call first in main, before any thread starts.
void Apply();

// Hands the free memory at the top of every heap back to the system every TrimEvery.
class Trimmer
{
  public:
    Trimmer();
    ~Trimmer();
    Trimmer(const Trimmer&) = delete;
    Trimmer& operator=(const Trimmer&) = delete;

  private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    std::thread m_thread;
};
} // namespace ProcessBounds
