#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

class Game;

// Bot players of the demo world. Each acts every interval: it trades around the current price,
// subscribes to words raising funds, now and then creates a word or collects its reward. They go
// through the same Game calls as a signed-in player and get the same refusals.
class DemoBots
{
  public:
    DemoBots(Game& game, std::vector<int32_t> bots, std::chrono::milliseconds interval, unsigned seed = 1);
    ~DemoBots();

    void Start();
    void Stop();
    // One action of one bot; public so a test can drive the bots without a thread.
    void Step();

    uint64_t Actions() const { return m_actions; }

  private:
    void Trade(int32_t bot);
    void Subscribe(int32_t bot);
    void Create(int32_t bot);

    Game& m_game;
    std::vector<int32_t> m_bots;
    std::chrono::milliseconds m_interval;
    std::mt19937 m_rng;
    std::map<int32_t, double> m_fairValue; // per word: where the bots think the price belongs
    std::atomic<uint64_t> m_actions{0};
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    std::thread m_thread;
};
