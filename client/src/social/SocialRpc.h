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

} // namespace social
