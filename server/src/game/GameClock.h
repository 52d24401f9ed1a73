#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

// Real time and the game day. A day lasts dayLength and 24-hour days begin at midnight China time,
// so a short day length lets a demo or a test see day limits and order expiry within minutes.
class GameClock
{
  public:
    using NowFn = std::function<int64_t()>; // milliseconds since the Unix epoch

    explicit GameClock(std::chrono::milliseconds dayLength, NowFn now = {});

    int64_t NowMs() const;
    int64_t Day(int64_t ms) const;
    // The first millisecond of that day.
    int64_t DayStart(int64_t day) const;
    int64_t Today() const { return Day(NowMs()); }
    int64_t DayLengthMs() const { return m_dayLength; }

    static int64_t SystemNowMs();

  private:
    int64_t m_dayLength;
    NowFn m_now;
};
