#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>

#include "gate/ListenFilter.h"

namespace {
const char* const Host = "127.0.0.190";

sockaddr_storage Address(const char* ip, int port = 0)
{
    sockaddr_storage s{};
    auto& v4 = reinterpret_cast<sockaddr_in&>(s);
    v4.sin_family = AF_INET;
    v4.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, ip, &v4.sin_addr);
    return s;
}

int Listen(int& port)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_storage a = Address(Host);
    socklen_t length = sizeof(sockaddr_in);
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), length) != 0 || listen(fd, 64) != 0)
        return -1;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length);
    port = ntohs(reinterpret_cast<sockaddr_in&>(a).sin_port);
    return fd;
}

// A connection from `source` started without waiting; the descriptor, to Connected() later.
int StartConnect(const char* source, int port)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_storage from = Address(source), to = Address(Host, port);
    bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof(sockaddr_in));
    connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof(sockaddr_in));
    return fd;
}

bool Connected(int fd, int withinMs)
{
    pollfd p{fd, POLLOUT, 0};
    if (poll(&p, 1, withinMs) != 1)
        return false;
    int error = 0;
    socklen_t length = sizeof error;
    getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length);
    return error == 0;
}

// Accepts the next connection, which must be the client's, and passes a byte each way.
void Exchange(int listening, int client)
{
    const int served = accept(listening, nullptr, nullptr);
    ASSERT_GE(served, 0);
    char byte = 'x';
    ASSERT_EQ(send(client, &byte, 1, 0), 1);
    ASSERT_EQ(recv(served, &byte, 1, 0), 1) << "a connection accepted under the filter carries data";
    ASSERT_EQ(send(served, &byte, 1, 0), 1);
    ASSERT_EQ(recv(client, &byte, 1, 0), 1);
    close(served);
}
} // namespace

TEST(ListenFilter, KeysAreWhatThePerAddressLimitsCount)
{
    sockaddr_storage v6{};
    auto& a = reinterpret_cast<sockaddr_in6&>(v6);
    a.sin6_family = AF_INET6;
    inet_pton(AF_INET6, "2001:db8:1:2:aaaa::1", &a.sin6_addr);
    sockaddr_storage sameNetwork = v6;
    inet_pton(AF_INET6, "2001:db8:1:2:bbbb::9", &reinterpret_cast<sockaddr_in6&>(sameNetwork).sin6_addr);
    sockaddr_storage mapped = v6;
    inet_pton(AF_INET6, "::ffff:10.1.2.3", &reinterpret_cast<sockaddr_in6&>(mapped).sin6_addr);
    EXPECT_EQ(ListenFilter::Of(v6), ListenFilter::Of(sameNetwork)) << "one /64";
    EXPECT_EQ(ListenFilter::Of(v6)->bits, 0x20010db800010002u);
    EXPECT_EQ(ListenFilter::Of(mapped), ListenFilter::Of(Address("10.1.2.3"))) << "a mapped IPv4 peer";
    EXPECT_FALSE(ListenFilter::Of(mapped)->v6);
}

// Through the kernel: a listed source's handshake never completes, every other source's does, the
// connections already open (which inherit the filter) keep working, and once the list is gone the
// listed source's next SYN gets in.
TEST(ListenFilter, ListedSourcesCannotOpenConnections)
{
    int port = 0;
    const int listening = Listen(port);
    ASSERT_GE(listening, 0);
    const int before = StartConnect("127.0.0.191", port);
    ASSERT_TRUE(Connected(before, 1000));
    // Enough other sources to fill several blocks of the program, the listed one in the last.
    std::vector<ListenFilter::Key> keys;
    for (uint32_t i = 0; i < 700; ++i)
        keys.push_back({false, (10u << 24) + i});
    keys.push_back(*ListenFilter::Of(Address("127.0.0.191")));
    keys.push_back(*ListenFilter::Of(Address("127.0.0.193")));
    ASSERT_TRUE(ListenFilter::Apply(listening, keys));

    const int refused = StartConnect("127.0.0.191", port), other = StartConnect("127.0.0.192", port);
    EXPECT_TRUE(Connected(other, 1000)) << "a source not listed";
    EXPECT_FALSE(Connected(refused, 300)) << "a listed source";
    Exchange(listening, before); // the order of the queue of accepts
    Exchange(listening, other);

    ASSERT_TRUE(ListenFilter::Apply(listening, {}));
    EXPECT_TRUE(Connected(refused, 3000)) << "the SYN sent again once the source is no longer listed";
    for (int fd : {before, refused, other, listening})
        close(fd);
}
