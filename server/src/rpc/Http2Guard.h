#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <unordered_map>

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
    };
    using Clock = std::chrono::steady_clock;

    explicit Http2Guard(Limits limits);

    // False once the client broke a limit; the connection must then be closed.
    bool FromClient(const char* data, size_t size, Clock::time_point now = Clock::now());
    void FromServer(const char* data, size_t size);

    size_t OpenStreams() const { return m_streams.size(); }
    const char* Violation() const { return m_violation; }

  private:
    // Where a byte stream is between frames: the header so far, then payload bytes to pass over.
    struct Cursor
    {
        unsigned char header[9] = {};
        size_t headerBytes = 0;
        size_t skip = 0;
        size_t prefaceLeft = 0;
        template <typename OnFrame> bool Feed(const char* data, size_t size, OnFrame onFrame);
    };

    bool ClientFrame(uint8_t type, uint8_t flags, uint32_t stream, size_t length, Clock::time_point now);
    void ServerFrame(uint8_t type, uint8_t flags, uint32_t stream);
    bool Refuse(const char* why);

    Limits m_limits;
    Cursor m_fromClient, m_fromServer;
    std::unordered_map<uint32_t, size_t> m_streams; // in flight: request bytes so far
    uint32_t m_lastClientStream = 0;
    size_t m_headerBlock = 0;
    bool m_inHeaderBlock = false;
    double m_resetTokens;
    Clock::time_point m_resetRefill{};
    const char* m_violation = nullptr;
};
