#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

// A phone client keeps what the heap held at its busiest: glibc gives every thread that allocates
// (gRPC's pollers and executors, Qt's pools) an arena of its own, and pages freed between live
// blocks stay resident until someone asks for them back.
namespace MemoryBounds {
constexpr int MallocArenas = 2;
constexpr std::chrono::seconds TrimEvery{2};

// Call first in main, before any thread starts.
void Apply();

// Hands the heaps' free pages back to the system every TrimEvery, off the main thread.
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
} // namespace MemoryBounds
