#pragma once

#include <cstdint>

// The values of Code.code, one list for the server that answers them and the client that explains
// them to the player (the dictionary's Common.Error.<code>). Numbers are part of the protocol.
struct ResultCode
{
    enum Code : int32_t {
        Success = 0,
        Param = 1,
        SystemError = 2,
        NameExists = 3,
        MoneyNotEnough = 4,
        ResourceNotEnough = 5,
        LevelReachMaximum = 6,
        MapNotFound = 7,
        NoTimes = 8,
        Muted = 9,
        Banned = 10,
        CoolingDown = 11,
        CharacterNotAllow = 12,
        TargetNotFound = 13,
        TargetDied = 14,
        FunctionLocked = 15,
        CreditNotEnough = 16,
        CountNotEnough = 17,
        SecondaryMoneyNotEnough = 18,
        SystemNotOpen = 19,
        RoleExists = 20,
        StockNotAvailable = 101,
        StockPriceUpLimit = 102,
        StockPriceDownLimit = 103,
        StockNotClaimable = 104,
        StockClaimLimit = 105,
        StockClaimNotEnough = 106,
    };
};
