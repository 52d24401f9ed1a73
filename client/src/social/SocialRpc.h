#pragma once

#include "core/GameEntry.h"
#include "net/AccountClient.h"
#include "net/RpcComponent.h"

#include <stdexcept>

namespace social {

// The account service of the game's channel. Without the channel component the call throws, and
// the dispatch of the handler that made it logs the failure.
inline AccountClient& Accounts()
{
    if (!GameEntry::RpcComponent)
        throw std::runtime_error("the RPC component is missing");
    return GameEntry::RpcComponent->AccountClient();
}

// A player's id as the game prints it: at least six digits, never cut.
inline QString SixDigits(int id)
{
    return id < 0 ? QString::number(id) : QStringLiteral("%1").arg(id, 6, 10, QLatin1Char('0'));
}

} // namespace social
