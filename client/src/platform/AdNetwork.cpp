/*
 * Holds the process's one ad network: a LocalAdNetwork made on first use, and a new one whenever
 * SetInstance gets null.
 */
#include "platform/AdNetwork.h"

#include "platform/LocalAdNetwork.h"

namespace platform {

namespace {
std::unique_ptr<AdNetwork>& Slot()
{
    static std::unique_ptr<AdNetwork> instance = std::make_unique<LocalAdNetwork>();
    return instance;
}
} // namespace

AdNetwork& AdNetwork::Instance()
{
    return *Slot();
}

// Destroys the previous network, so no reference from Instance() may be used across this call.
void AdNetwork::SetInstance(std::unique_ptr<AdNetwork> instance)
{
    Slot() = instance ? std::move(instance) : std::make_unique<LocalAdNetwork>();
}

} // namespace platform
