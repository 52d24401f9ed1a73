/*
 * Splits each direction of a connection into frames and keeps a table of open streams with the
 * request bytes each has sent. Cursor::Feed reassembles frame headers from chunks of any size and
 * hands them to ClientFrame or ServerFrame. Client frames open streams and are measured against
 * the limits; a reset from either side or the server's end of stream removes them. The first
 * breach is remembered and refuses further client data.
 */
#include "rpc/Http2Guard.h"

#include <algorithm>

namespace {
constexpr size_t PrefaceBytes = 24; // "PRI * HTTP/2.0\r\n\r\nSM\r\n\r\n"
constexpr uint8_t Data = 0x0, Headers = 0x1, RstStream = 0x3, Continuation = 0x9;
constexpr uint8_t EndStream = 0x1, EndHeaders = 0x4;
} // namespace

// Reports a frame as soon as its 9-byte header is complete, before its payload arrives, so an
// oversized one is refused early. State left in the cursor lets the next call resume mid-header or
// mid-payload.
template <typename OnFrame> bool Http2Guard::Cursor::Feed(const char* data, size_t size, OnFrame onFrame)
{
    while (size > 0) {
        if (prefaceLeft > 0) {
            const size_t n = std::min(prefaceLeft, size);
            prefaceLeft -= n;
            data += n;
            size -= n;
        } else if (skip > 0) {
            const size_t n = std::min(skip, size);
            skip -= n;
            data += n;
            size -= n;
        } else {
            const size_t n = std::min(sizeof header - headerBytes, size);
            std::copy(data, data + n, header + headerBytes);
            headerBytes += n;
            data += n;
            size -= n;
            if (headerBytes < sizeof header)
                break;
            headerBytes = 0;
            // The length is 24 bits, big-endian: bytes 0, 1, 0 mean 256 payload bytes to skip.
            skip = (size_t(header[0]) << 16) | (size_t(header[1]) << 8) | header[2];
            // The top bit of the stream id is reserved and masked off.
            const uint32_t stream = ((uint32_t(header[5]) & 0x7f) << 24) | (uint32_t(header[6]) << 16) |
                                    (uint32_t(header[7]) << 8) | header[8];
            if (!onFrame(header[3], header[4], stream, skip))
                return false;
        }
    }
    return true;
}

Http2Guard::Http2Guard(Limits limits) : m_limits(limits), m_resetTokens(limits.resetBurst)
{
    // The preface is sent by the client alone; the server's bytes begin with a frame.
    m_fromClient.prefaceLeft = PrefaceBytes;
}

bool Http2Guard::Refuse(const char* why)
{
    m_violation = why;
    return false;
}

bool Http2Guard::FromClient(const char* data, size_t size, Clock::time_point now)
{
    if (m_violation)
        return false;
    return m_fromClient.Feed(data, size, [&](uint8_t type, uint8_t flags, uint32_t stream, size_t length) {
        return ClientFrame(type, flags, stream, length, now);
    });
}

void Http2Guard::FromServer(const char* data, size_t size)
{
    m_fromServer.Feed(data, size, [&](uint8_t type, uint8_t flags, uint32_t stream, size_t) {
        ServerFrame(type, flags, stream);
        return true;
    });
}

bool Http2Guard::ClientFrame(uint8_t type, uint8_t flags, uint32_t stream, size_t length, Clock::time_point now)
{
    if (type == Headers || (type == Continuation && m_inHeaderBlock)) {
        // HEADERS starts a new sum and CONTINUATION adds to it, so splitting a block does not
        // avoid the limit.
        m_headerBlock = type == Headers ? length : m_headerBlock + length;
        if (m_headerBlock > m_limits.maxHeaderBytes)
            return Refuse("header block too large");
        m_inHeaderBlock = !(flags & EndHeaders);
    }
    // Client streams are odd and rise, so trailing HEADERS on a known stream do not count as
    // another call.
    if (type == Headers && stream > m_lastClientStream && (stream & 1)) {
        m_lastClientStream = stream;
        if (m_streams.size() >= m_limits.maxStreams)
            return Refuse("too many calls in flight");
        m_streams.emplace(stream, 0);
    } else if (type == Data) {
        auto it = m_streams.find(stream);
        if (it != m_streams.end() && (it->second += length) > m_limits.maxRequestBytes)
            return Refuse("request too large");
    } else if (type == RstStream) {
        // A reset frees the stream at once but leaves its call queued inside gRPC: resets are what
        // a flood is made of, so they are rationed.
        const double elapsed = std::chrono::duration<double>(now - m_resetRefill).count();
        // The first reset measures from the clock's epoch, but the burst caps the refill.
        m_resetTokens = std::min(m_limits.resetBurst, m_resetTokens + elapsed * m_limits.resetsPerSecond);
        m_resetRefill = now;
        if (m_resetTokens < 1)
            return Refuse("too many resets");
        m_resetTokens -= 1;
        m_streams.erase(stream);
    }
    return true;
}

void Http2Guard::ServerFrame(uint8_t type, uint8_t flags, uint32_t stream)
{
    if (type == RstStream || ((type == Headers || type == Data) && (flags & EndStream)))
        m_streams.erase(stream);
}
