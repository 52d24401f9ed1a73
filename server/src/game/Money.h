#pragma once

#include <cstdint>
#include <optional>

// Money is int64 thousandths of 1 文气. Every product or sum that outside input can reach goes
// through these, so an absurd request is refused instead of wrapping around.
namespace Money {
inline std::optional<int64_t> Mul(int64_t a, int64_t b)
{
    int64_t r;
    if (__builtin_mul_overflow(a, b, &r))
        return std::nullopt;
    return r;
}

inline std::optional<int64_t> Add(int64_t a, int64_t b)
{
    int64_t r;
    if (__builtin_add_overflow(a, b, &r))
        return std::nullopt;
    return r;
}

// total / 1000 rounded half to even, for total >= 0: the client shows the same figure.
inline int64_t Fee(int64_t total)
{
    int64_t q = total / 1000;
    int64_t r = total % 1000;
    if (r > 500 || (r == 500 && (q % 2) != 0))
        ++q;
    return q;
}

// A fee charged fill by fill on the order's running total, so the parts add up to the fee of the
// whole and the money locked at placement always covers it.
inline int64_t FeeIncrement(int64_t tradedBefore, int64_t tradedNow)
{
    return Fee(tradedBefore + tradedNow) - Fee(tradedBefore);
}

// Hundredths of a percent of part against base, clamped to int32.
inline int32_t Percent100(int64_t part, int64_t base)
{
    if (base <= 0)
        return 0;
    __int128 v = static_cast<__int128>(part) * 10000 / base;
    if (v > INT32_MAX)
        return INT32_MAX;
    if (v < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(v);
}

inline int32_t ClampInt32(int64_t v)
{
    if (v > INT32_MAX)
        return INT32_MAX;
    if (v < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(v);
}
} // namespace Money
