#include <gtest/gtest.h>

#include "rpc/Http2Guard.h"
#include "support/Http2Flood.h"

namespace {
const std::string Preface = "PRI * HTTP/2.0\r\n\r\nSM\r\n\r\n";

std::string HeadersFrame(uint32_t stream, bool endHeaders = true, size_t blockBytes = 0)
{
    // With no size given the block is a real encoded header list; with one it is plain filler, for
    // cases where only the length counts.
    const std::string block = blockBytes ? std::string(blockBytes, 'h') : Http2Flood::Headers("/x/y");
    // Type 0x1 is HEADERS and flag 0x4 is END_HEADERS. Without the flag the block stays open and
    // CONTINUATION frames must follow.
    return Http2Flood::Frame(0x1, endHeaders ? 0x4 : 0, stream, block);
}
std::string DataFrame(uint32_t stream, size_t bytes, bool end = true)
{
    return Http2Flood::Frame(0x0, end ? 0x1 : 0, stream, std::string(bytes, 'd'));
}
std::string Reset(uint32_t stream)
{
    // RST_STREAM carries exactly four bytes, the error code.
    return Http2Flood::Frame(0x3, 0, stream, std::string(4, '\0'));
}
std::string Trailers(uint32_t stream)
{
    // 0x5 joins END_STREAM and END_HEADERS, so this frame finishes the server's half of the
    // stream.
    return Http2Flood::Frame(0x1, 0x5, stream, "t");
}

// Feeds the bytes in pieces of every size from 1 up, as TCP may deliver them.
bool FromClientInPieces(Http2Guard& guard, const std::string& bytes)
{
    // Pieces grow by one byte each time, so the 24-byte preface ends inside the seventh piece,
    // which also holds the first 4 bytes of whatever follows. Frame headers get split at many
    // different offsets this way.
    size_t at = 0, piece = 1;
    while (at < bytes.size()) {
        const size_t n = std::min(piece++, bytes.size() - at);
        if (!guard.FromClient(bytes.data() + at, n))
            return false;
        at += n;
    }
    return true;
}
} // namespace

TEST(Http2Guard, AConformingClientIsNeverRefused)
{
    Http2Guard guard({});
    std::string client = Preface + Http2Flood::Frame(0x4, 0, 0, "") + Http2Flood::Frame(0x4, 0x1, 0, "");
    ASSERT_TRUE(FromClientInPieces(guard, client));
    // A thousand calls, a hundred at a time, each answered before the next hundred go out; every
    // tenth is cancelled by the client.
    uint32_t stream = 1;
    for (int round = 0; round < 10; ++round) {
        std::string calls;
        std::vector<uint32_t> sent;
        for (int i = 0; i < 100; ++i, stream += 2) {
            calls += HeadersFrame(stream) + DataFrame(stream, 1000);
            sent.push_back(stream);
        }
        ASSERT_TRUE(FromClientInPieces(guard, calls)) << guard.Violation();
        // The client has finished sending on all of them, yet they still count as open until the
        // server answers or the client resets.
        EXPECT_EQ(guard.OpenStreams(), 100u);
        std::string answers;
        for (size_t i = 0; i < sent.size(); ++i)
            if (i % 10 != 0)
                answers += Http2Flood::Frame(0x1, 0x4, sent[i], "h") + Http2Flood::Frame(0x0, 0, sent[i], "reply") +
                           Trailers(sent[i]);
        guard.FromServer(answers.data(), answers.size());
        // Ten resets a round make 100 over the whole test, no more than the burst that
        // ResetsAreRationedOverTime shows to be allowed at once.
        std::string resets;
        for (size_t i = 0; i < sent.size(); i += 10)
            resets += Reset(sent[i]);
        ASSERT_TRUE(FromClientInPieces(guard, resets)) << guard.Violation();
        EXPECT_EQ(guard.OpenStreams(), 0u);
    }
}

TEST(Http2Guard, WhatAFloodIsMadeOfClosesTheConnection)
{
    struct Case
    {
        const char* name;
        std::string bytes;
    };
    std::string tooMany, tooLarge, hugeHeaders, endlessContinuation, resets;
    for (uint32_t s = 1; s <= 201; s += 2)
        tooMany += HeadersFrame(s) + DataFrame(s, 10);
    tooLarge = HeadersFrame(1);
    for (int i = 0; i < 5; ++i)
        tooLarge += DataFrame(1, 16384, false);
    hugeHeaders = HeadersFrame(1, true, 17 * 1024);
    endlessContinuation = HeadersFrame(1, false);
    for (int i = 0; i < 20; ++i)
        endlessContinuation += Http2Flood::Frame(0x9, 0, 1, std::string(1000, 'c'));
    for (uint32_t s = 1; s < 400; s += 2)
        resets += HeadersFrame(s) + Reset(s);
    std::string pings;
    for (int i = 0; i < 200; ++i)
        pings += Http2Flood::Frame(0x6, 0, 0, std::string(8, 'p'));
    const Case cases[] = {{"101 calls in flight", tooMany},
                          {"a request of 80 KiB", tooLarge},
                          {"a 17 KiB header block", hugeHeaders},
                          {"a header block continued past 16 KiB", endlessContinuation},
                          {"200 streams opened and reset at once", resets},
                          {"200 pings at once", pings},
                          {"a first window of no bytes", Http2Flood::SettingsFrame(0)},
                          {"a first window of 8 KiB", Http2Flood::SettingsFrame(8 * 1024)}};
    for (const Case& c : cases) {
        Http2Guard guard({});
        EXPECT_FALSE(FromClientInPieces(guard, Preface + c.bytes)) << c.name;
        EXPECT_NE(guard.Violation(), nullptr) << c.name;
        EXPECT_FALSE(guard.FromClient("x", 1)) << "and stays refused: " << c.name;
    }
}

TEST(Http2Guard, ResetsAreRationedOverTime)
{
    Http2Guard guard({});
    // Times are passed in explicitly, so a minute of traffic is simulated without waiting.
    auto t = Http2Guard::Clock::now();
    ASSERT_TRUE(guard.FromClient(Preface.data(), Preface.size(), t));
    uint32_t stream = 1;
    auto resetOne = [&](Http2Guard::Clock::time_point at) {
        const std::string bytes = HeadersFrame(stream) + Reset(stream);
        stream += 2;
        return guard.FromClient(bytes.data(), bytes.size(), at);
    };
    // Uses up the whole burst at one instant. After that each second brings back 20 and the loop
    // below spends 20, so nothing is saved up and the 21st reset at second 60 is refused.
    for (int i = 0; i < 100; ++i)
        ASSERT_TRUE(resetOne(t)) << i;
    // Twenty a second come back: a client cancelling that often for a minute is never refused.
    for (int second = 1; second <= 60; ++second)
        for (int i = 0; i < 20; ++i)
            ASSERT_TRUE(resetOne(t + std::chrono::seconds(second))) << second << "/" << i;
    EXPECT_FALSE(resetOne(t + std::chrono::seconds(60)));
}

TEST(Http2Guard, CallsOpenedAndResetAtOnceAreNotPassedOn)
{
    const std::string start = Preface + Http2Flood::SettingsFrame(-1);
    auto headers = [](uint32_t stream, const std::string& block) { return Http2Flood::Frame(0x1, 0x4, stream, block); };
    // Indexed fields and literals never indexed leave the server's header table alone; a literal
    // with indexing adds to it, so the server must read it even when the call is reset.
    const std::string indexedAndNeverIndexed = std::string("\x83\x86\x84\x10\x02te\x08trailers", 16);
    const std::string withIndexing = std::string("\x40\x04name\x05value", 12);
    const std::string kept = Http2Flood::Headers("/x/y");
    struct Case
    {
        const char* name;
        std::vector<std::string> reads; // what the relay reads from the client, one read each
        std::string passed;
    };
    const Case cases[] = {
        {"opened and reset, then a call",
         {start + HeadersFrame(1) + Reset(1) + headers(3, indexedAndNeverIndexed) + Reset(3) + HeadersFrame(5) +
          DataFrame(5, 10)},
         start + HeadersFrame(5) + DataFrame(5, 10)},
        {"a block that adds to the header table", {start + headers(1, withIndexing) + Reset(1)},
         start + headers(1, withIndexing) + Reset(1)},
        {"another frame between", {start + HeadersFrame(1) + DataFrame(1, 1) + Reset(1)},
         start + HeadersFrame(1) + DataFrame(1, 1) + Reset(1)},
        {"the reset of another stream", {start + HeadersFrame(1) + HeadersFrame(3) + Reset(1)},
         start + HeadersFrame(1) + HeadersFrame(3) + Reset(1)},
        {"a block in two frames", {start + HeadersFrame(1, false) + Http2Flood::Frame(0x9, 0x4, 1, "") + Reset(1)},
         start + HeadersFrame(1, false) + Http2Flood::Frame(0x9, 0x4, 1, "") + Reset(1)},
        {"the reset in the next read", {start + HeadersFrame(1), Reset(1)}, start + HeadersFrame(1) + Reset(1)},
        {"a header cut across reads", {start + HeadersFrame(1).substr(0, 4), HeadersFrame(1).substr(4) + Reset(1)},
         start + HeadersFrame(1) + Reset(1)},
    };
    for (const Case& c : cases) {
        Http2Guard guard({});
        std::string passed;
        for (const std::string& read : c.reads)
            ASSERT_TRUE(guard.Pass(read.data(), read.size(), passed)) << c.name << ": " << guard.Violation();
        EXPECT_EQ(passed, c.passed) << c.name;
    }
    // Calls passed over still count: a flood of them is refused as before.
    Http2Guard guard({});
    std::string flood = start, passed;
    for (uint32_t s = 1; s < 400; s += 2)
        flood += HeadersFrame(s) + Reset(s);
    EXPECT_FALSE(guard.Pass(flood.data(), flood.size(), passed));
}

TEST(Http2Guard, TellsWhenRepliesWaitForTheClientsWindow)
{
    Http2Guard guard({});
    auto client = [&](const std::string& bytes) { return guard.FromClient(bytes.data(), bytes.size()); };
    auto server = [&](const std::string& bytes) { guard.FromServer(bytes.data(), bytes.size()); };
    auto windowUpdate = [](uint32_t stream, uint32_t increment) {
        return Http2Flood::Frame(0x8, 0, stream,
                                 std::string{static_cast<char>(increment >> 24), static_cast<char>(increment >> 16),
                                             static_cast<char>(increment >> 8), static_cast<char>(increment)});
    };
    ASSERT_TRUE(client(Preface + Http2Flood::SettingsFrame(-1) + HeadersFrame(1, true, 0) + DataFrame(1, 10)));
    EXPECT_FALSE(guard.ReplyBlocked()) << "a reply has the whole default window";
    // A later SETTINGS may close every stream's window: allowed, but the reply waits.
    ASSERT_TRUE(client(Http2Flood::SettingsFrame(0)));
    EXPECT_TRUE(guard.ReplyBlocked());
    ASSERT_TRUE(client(windowUpdate(1, 100)));
    EXPECT_FALSE(guard.ReplyBlocked());
    server(Http2Flood::Frame(0x0, 0, 1, std::string(100, 'r')));
    EXPECT_TRUE(guard.ReplyBlocked()) << "the stream's window used up";
    server(Trailers(1));
    EXPECT_FALSE(guard.ReplyBlocked()) << "the call is over";

    // The connection's own window, used up by replies and opened again by the client.
    ASSERT_TRUE(client(Http2Flood::SettingsFrame(1 << 20) + HeadersFrame(3, true, 0) + DataFrame(3, 10)));
    server(Http2Flood::Frame(0x0, 0, 3, std::string(65535, 'r')));
    EXPECT_TRUE(guard.ReplyBlocked());
    ASSERT_TRUE(client(windowUpdate(0, 1 << 16)));
    EXPECT_FALSE(guard.ReplyBlocked());
    EXPECT_GT(guard.LastWindowUpdate().time_since_epoch().count(), 0);
}
