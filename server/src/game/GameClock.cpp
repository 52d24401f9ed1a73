/*
 * Turns milliseconds into numbered game days counted in China time, reading the supplied clock or
 * else the system's.
 */
#include "game/GameClock.h"

#include <algorithm>

namespace {
constexpr int64_t ChinaOffsetMs = 8LL * 3600 * 1000;
}

// At least one second, so Day never divides by zero.
GameClock::GameClock(std::chrono::milliseconds dayLength, NowFn now)
    : m_dayLength(std::max<int64_t>(1000, dayLength.count())), m_now(std::move(now))
{
}

int64_t GameClock::NowMs() const
{
    return m_now ? m_now() : SystemNowMs();
}

int64_t GameClock::Day(int64_t ms) const
{
    int64_t t = ms + ChinaOffsetMs;
    // Rounds down below zero too: with a 1000 ms day, t = -1 gives day -1, not 0.
    return t >= 0 ? t / m_dayLength : -((-t + m_dayLength - 1) / m_dayLength);
}

int64_t GameClock::DayStart(int64_t day) const
{
    return day * m_dayLength - ChinaOffsetMs;
}

int64_t GameClock::SystemNowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}
