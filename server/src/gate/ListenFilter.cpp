#include "gate/ListenFilter.h"

#include <linux/filter.h>
#include <netinet/in.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {
constexpr uint32_t Keep = 0xffffffff, Drop = 0;
// A conditional jump reaches at most 255 instructions ahead, so the list is cut into blocks, each
// ending in a drop that its comparisons jump to.
constexpr size_t BlockInstructions = 200;

sock_filter Statement(uint16_t code, uint32_t k)
{
    return sock_filter{code, 0, 0, k};
}

sock_filter Jump(uint16_t code, uint32_t k, size_t ifTrue, size_t ifFalse)
{
    return sock_filter{code, static_cast<uint8_t>(ifTrue), static_cast<uint8_t>(ifFalse), k};
}
} // namespace

std::optional<ListenFilter::Key> ListenFilter::Of(const sockaddr_storage& peer)
{
    if (peer.ss_family == AF_INET)
        return Key{false, ntohl(reinterpret_cast<const sockaddr_in&>(peer).sin_addr.s_addr)};
    if (peer.ss_family != AF_INET6)
        return std::nullopt;
    const in6_addr& a = reinterpret_cast<const sockaddr_in6&>(peer).sin6_addr;
    // A mapped IPv4 peer's segments carry an IPv4 header.
    if (IN6_IS_ADDR_V4MAPPED(&a)) {
        uint32_t v4;
        std::memcpy(&v4, a.s6_addr + 12, 4);
        return Key{false, ntohl(v4)};
    }
    uint64_t top = 0;
    for (int i = 0; i < 8; ++i)
        top = top << 8 | a.s6_addr[i];
    return Key{true, top};
}

bool ListenFilter::Apply(int listening, const std::vector<Key>& keys)
{
    if (keys.empty()) {
        int none = 0; // the kernel wants an int, even here
        return setsockopt(listening, SOL_SOCKET, SO_DETACH_FILTER, &none, sizeof none) == 0 || errno == ENOENT;
    }
    std::vector<uint64_t> v4, v6;
    size_t left = MaxInstructions;
    for (const Key& k : keys)
        if (const size_t cost = k.v6 ? 4 : 1; cost <= left) {
            (k.v6 ? v6 : v4).push_back(k.bits);
            left -= cost;
        }
    // Register A holds what is compared; the socket's filter sees the segment from its TCP header
    // on, the IP header at SKF_NET_OFF.
    std::vector<sock_filter> p = {
        Statement(BPF_LD | BPF_B | BPF_ABS, 13), // the TCP flags
        Jump(BPF_JMP | BPF_JSET | BPF_K, 0x10, 0, 1),
        Statement(BPF_RET | BPF_K, Keep), // ACK set: not the opening of a connection
        Jump(BPF_JMP | BPF_JSET | BPF_K, 0x02, 1, 0),
        Statement(BPF_RET | BPF_K, Keep), // not a SYN
        Statement(BPF_LD | BPF_B | BPF_ABS, static_cast<uint32_t>(SKF_NET_OFF)),
        Statement(BPF_ALU | BPF_AND | BPF_K, 0xf0),
        Jump(BPF_JMP | BPF_JEQ | BPF_K, 0x40, 1, 0),
    };
    const size_t toIpv6 = p.size(); // its jump's target is set once the IPv4 part is written
    p.push_back(Statement(BPF_JMP | BPF_JA, 0));
    p.push_back(Statement(BPF_LD | BPF_W | BPF_ABS, static_cast<uint32_t>(SKF_NET_OFF + 12)));
    for (size_t from = 0; from < v4.size(); from += BlockInstructions) {
        const size_t n = std::min(BlockInstructions, v4.size() - from);
        for (size_t i = 0; i < n; ++i)
            p.push_back(Jump(BPF_JMP | BPF_JEQ | BPF_K, static_cast<uint32_t>(v4[from + i]), n - i, 0));
        p.push_back(Statement(BPF_JMP | BPF_JA, 1));
        p.push_back(Statement(BPF_RET | BPF_K, Drop));
    }
    p.push_back(Statement(BPF_RET | BPF_K, Keep));
    p[toIpv6].k = static_cast<uint32_t>(p.size() - toIpv6 - 1);
    // Each /64 is two words: load the upper one, compare, load the lower one, compare.
    const size_t perBlock = BlockInstructions / 4;
    for (size_t from = 0; from < v6.size(); from += perBlock) {
        const size_t n = std::min(perBlock, v6.size() - from);
        for (size_t i = 0; i < n; ++i) {
            p.push_back(Statement(BPF_LD | BPF_W | BPF_ABS, static_cast<uint32_t>(SKF_NET_OFF + 8)));
            p.push_back(Jump(BPF_JMP | BPF_JEQ | BPF_K, static_cast<uint32_t>(v6[from + i] >> 32), 0, 2));
            p.push_back(Statement(BPF_LD | BPF_W | BPF_ABS, static_cast<uint32_t>(SKF_NET_OFF + 12)));
            p.push_back(Jump(BPF_JMP | BPF_JEQ | BPF_K, static_cast<uint32_t>(v6[from + i]), 4 * (n - i) - 3, 0));
        }
        p.push_back(Statement(BPF_JMP | BPF_JA, 1));
        p.push_back(Statement(BPF_RET | BPF_K, Drop));
    }
    p.push_back(Statement(BPF_RET | BPF_K, Keep));
    sock_fprog program{static_cast<unsigned short>(p.size()), p.data()};
    return setsockopt(listening, SOL_SOCKET, SO_ATTACH_FILTER, &program, sizeof program) == 0;
}
