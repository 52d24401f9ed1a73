#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

// Follows the HTTP/2 frames of one game connection in both directions (frame headers only, never a
// payload) and tells when the client breaks what a conforming gRPC client of this protocol keeps to:
// at most maxStreams calls in flight, one small request per call, resets now and then. gRPC 1.51
// counts the stream limit only once the client has acknowledged it and keeps every call a client
// opened and reset queued, so without this one connection can fill the server's memory.
class Http2Guard
{
  public:
    struct Limits
    {
        size_t maxStreams = 100;
        size_t maxRequestBytes = 64 * 1024 + 1024; // DATA payload per call, framing and padding included
        size_t maxHeaderBytes = 16 * 1024;         // one header block
        double resetBurst = 100;
        double resetsPerSecond = 20;
        // Each PING is answered, and a flood of them fills the queue of answers.
        double pingBurst = 100;
        double pingsPerSecond = 10;
        // The smallest stream window a client may announce as it starts: less cannot carry one reply.
        int64_t minInitialWindow = 16 * 1024;
    };
    using Clock = std::chrono::steady_clock;

    explicit Http2Guard(Limits limits);

    // False once the client broke a limit; the connection must then be closed.
    bool FromClient(const char* data, size_t size, Clock::time_point now = Clock::now());
    // FromClient, appending to toServer what the server is to read: the bytes less each call that is
    // opened and reset at once (its HEADERS, leaving the header table as it was, followed by its
    // RST_STREAM within the same bytes). Such a call counts against every limit all the same, but
    // the server would only set it up to take it down again: what a reset flood is made of.
    bool Pass(const char* data, size_t size, std::string& toServer, Clock::time_point now = Clock::now());
    void FromServer(const char* data, size_t size);

    size_t OpenStreams() const { return m_streams.size(); }
    // Some call's request is whole but the client's flow-control window leaves no room for its
    // reply: the server waits on the client.
    bool ReplyBlocked() const;
    // When the client last opened its window; a reader that stopped opens it no more.
    Clock::time_point LastWindowUpdate() const { return m_lastWindowUpdate; }
    const char* Violation() const { return m_violation; }

  private:
    // Where a byte stream is between frames: the header so far, then payload bytes to pass over.
    struct Cursor
    {
        unsigned char header[9] = {};
        size_t headerBytes = 0;
        size_t at = 0; // bytes of the current Feed passed over so far
        size_t skip = 0;
        size_t prefaceLeft = 0;
        // The payload of a frame the guard reads (SETTINGS, WINDOW_UPDATE), its first bytes only.
        bool capturing = false;
        std::string payload;
        template <typename OnFrame, typename OnPayload>
        bool Feed(const char* data, size_t size, OnFrame onFrame, OnPayload onPayload);
    };
    struct Stream
    {
        size_t requestBytes = 0;
        bool requestWhole = false;
        int64_t window = 0; // what the server may still send on it
    };

    bool ClientFrame(uint8_t type, uint8_t flags, uint32_t stream, size_t length, Clock::time_point now);
    bool ClientPayload(const unsigned char* header, const std::string& payload, Clock::time_point now);
    void ServerFrame(uint8_t type, uint8_t flags, uint32_t stream, size_t length);
    bool Refuse(const char* why);
    // Whether a header block only reads the header table (indexed fields and literals not indexed).
    static bool LeavesTableAlone(const std::string& block);

    Limits m_limits;
    Cursor m_fromClient, m_fromServer;
    std::unordered_map<uint32_t, Stream> m_streams; // in flight
    int64_t m_initialWindow = 65535;
    bool m_settingsSeen = false;
    int64_t m_connectionWindow = 65535;
    Clock::time_point m_lastWindowUpdate{};
    uint32_t m_lastClientStream = 0;
    size_t m_headerBlock = 0;
    bool m_inHeaderBlock = false;
    // A token bucket: false when it is empty.
    struct Ration
    {
        double tokens;
        Clock::time_point refilled{};
        bool Take(double burst, double perSecond, Clock::time_point now);
    };
    Ration m_resets, m_pings;
    // Within one FromClient: the HEADERS frame that opened a call and was the last frame, where it
    // began; the byte ranges the server need not read.
    struct Opened
    {
        uint32_t stream = 0;
        size_t from = 0;
        bool headersWhole = false; // its payload read, and the table left alone
    };
    Opened m_opened;
    std::vector<std::pair<size_t, size_t>> m_skippable;
    const char* m_violation = nullptr;
};
