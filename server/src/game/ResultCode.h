#pragma once

#include <cstdint>

// The values of Code.code the client knows how to explain to the player.
namespace ResultCode {
constexpr int32_t Success = 0;
constexpr int32_t Param = 1;
constexpr int32_t SystemError = 2;
constexpr int32_t NameExists = 3;
constexpr int32_t MoneyNotEnough = 4;
constexpr int32_t NoTimes = 8;
constexpr int32_t CoolingDown = 11;
constexpr int32_t CharacterNotAllow = 12;
constexpr int32_t TargetNotFound = 13;
constexpr int32_t CountNotEnough = 17;
constexpr int32_t StockNotAvailable = 101;
constexpr int32_t StockPriceUpLimit = 102;
constexpr int32_t StockPriceDownLimit = 103;
constexpr int32_t StockNotClaimable = 104;
constexpr int32_t StockClaimLimit = 105;
constexpr int32_t StockClaimNotEnough = 106;
} // namespace ResultCode
