#pragma once

#include <sys/socket.h>

#include <compare>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

// Keeps listed sources from opening connections on a listening socket: a classic BPF socket filter
// on it drops their SYNs in the kernel, so a source the gate would refuse costs the server no
// accept, no socket and no close, only a few instructions per SYN. Their clients try again by
// themselves (TCP sends the SYN again after a second, then after longer waits), by when the source
// may be let in again. Every other segment passes after two instructions, so the connections that
// inherit the filter from the listening socket lose nothing by it.
class ListenFilter
{
  public:
    // An IPv4 address, or the /64 of an IPv6 one: what the gate's per-address limits count.
    struct Key
    {
        bool v6 = false;
        uint64_t bits = 0;
        auto operator<=>(const Key&) const = default;
    };
    // What the kernel takes in one program leaves room for some 3,800 IPv4 sources (an IPv6 one
    // counts four); sources beyond these pass the filter, to be refused after accept as before.
    static constexpr size_t MaxInstructions = 3800;

    static std::optional<Key> Of(const sockaddr_storage& peer);
    // Drops new connections from `keys` from now on (none: the filter is removed). False when the
    // kernel would not take it.
    static bool Apply(int listening, const std::vector<Key>& keys);
};
