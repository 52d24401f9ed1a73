#include "rpc/Http2Guard.h"

#include <algorithm>

namespace {
constexpr size_t PrefaceBytes = 24; // "PRI * HTTP/2.0\r\n\r\nSM\r\n\r\n"
constexpr uint8_t Data = 0x0, Headers = 0x1, RstStream = 0x3, Settings = 0x4, Ping = 0x6, WindowUpdate = 0x8,
                  Continuation = 0x9;
constexpr uint8_t EndStream = 0x1, Ack = 0x1, EndHeaders = 0x4;
constexpr uint16_t InitialWindowSize = 0x4;
constexpr size_t MaxCapture = 1024; // SETTINGS entries beyond these are not looked at
constexpr int64_t MaxWindow = (int64_t(1) << 31) - 1;
} // namespace

template <typename OnFrame, typename OnPayload>
bool Http2Guard::Cursor::Feed(const char* data, size_t size, OnFrame onFrame, OnPayload onPayload)
{
    const size_t total = size;
    at = 0;
    // `at` follows what has been passed over, so the callbacks know where they are.
    auto advance = [&](size_t n) {
        data += n;
        size -= n;
        at = total - size;
    };
    while (size > 0) {
        if (prefaceLeft > 0) {
            const size_t n = std::min(prefaceLeft, size);
            prefaceLeft -= n;
            advance(n);
        } else if (skip > 0) {
            const size_t n = std::min(skip, size);
            if (capturing && payload.size() < MaxCapture)
                payload.append(data, std::min(n, MaxCapture - payload.size()));
            skip -= n;
            advance(n);
            if (skip == 0 && capturing) {
                capturing = false;
                if (!onPayload(header, payload))
                    return false;
            }
        } else {
            const size_t n = std::min(sizeof header - headerBytes, size);
            std::copy(data, data + n, header + headerBytes);
            headerBytes += n;
            advance(n);
            if (headerBytes < sizeof header)
                break;
            headerBytes = 0;
            skip = (size_t(header[0]) << 16) | (size_t(header[1]) << 8) | header[2];
            const uint32_t stream = ((uint32_t(header[5]) & 0x7f) << 24) | (uint32_t(header[6]) << 16) |
                                    (uint32_t(header[7]) << 8) | header[8];
            if (!onFrame(header[3], header[4], stream, skip))
                return false;
            capturing =
                header[3] == Settings || header[3] == WindowUpdate || header[3] == Headers || header[3] == RstStream;
            payload.clear();
            if (capturing && skip == 0) {
                capturing = false;
                if (!onPayload(header, payload))
                    return false;
            }
        }
    }
    return true;
}

bool Http2Guard::Ration::Take(double burst, double perSecond, Clock::time_point now)
{
    const double elapsed = std::chrono::duration<double>(now - refilled).count();
    tokens = std::min(burst, tokens + elapsed * perSecond);
    refilled = now;
    if (tokens < 1)
        return false;
    tokens -= 1;
    return true;
}

Http2Guard::Http2Guard(Limits limits) : m_limits(limits), m_resets{limits.resetBurst}, m_pings{limits.pingBurst}
{
    m_fromClient.prefaceLeft = PrefaceBytes;
}

bool Http2Guard::Refuse(const char* why)
{
    m_violation = why;
    return false;
}

bool Http2Guard::FromClient(const char* data, size_t size, Clock::time_point now)
{
    m_opened = {};
    m_skippable.clear();
    if (m_violation)
        return false;
    return m_fromClient.Feed(
        data, size,
        [&](uint8_t type, uint8_t flags, uint32_t stream, size_t length) {
            return ClientFrame(type, flags, stream, length, now);
        },
        [&](const unsigned char* header, const std::string& payload) { return ClientPayload(header, payload, now); });
}

bool Http2Guard::Pass(const char* data, size_t size, std::string& toServer, Clock::time_point now)
{
    if (!FromClient(data, size, now))
        return false;
    size_t at = 0;
    for (auto [from, to] : m_skippable) {
        toServer.append(data + at, from - at);
        at = to;
    }
    toServer.append(data + at, size - at);
    return true;
}

bool Http2Guard::LeavesTableAlone(const std::string& block)
{
    const auto* p = reinterpret_cast<const unsigned char*>(block.data());
    const size_t n = block.size();
    size_t at = 0;
    // An integer with a prefix of `bits` bits; false when it runs past the block.
    auto integer = [&](int bits, size_t& value) {
        const size_t max = (size_t(1) << bits) - 1;
        value = p[at++] & max;
        if (value < max)
            return true;
        for (int shift = 0; at < n && shift < 28; shift += 7) {
            const unsigned char b = p[at++];
            value += size_t(b & 0x7f) << shift;
            if (!(b & 0x80))
                return true;
        }
        return false;
    };
    auto string = [&] {
        size_t length = 0;
        if (at >= n || !integer(7, length) || length > n - at)
            return false;
        at += length;
        return true;
    };
    while (at < n) {
        const unsigned char first = p[at];
        size_t index = 0;
        if (first & 0x80) { // an indexed field
            if (!integer(7, index))
                return false;
            continue;
        }
        // A literal with indexing adds to the table, a size update changes it.
        if ((first & 0xc0) == 0x40 || (first & 0xe0) == 0x20)
            return false;
        if (!integer(4, index) || (index == 0 && !string()) || !string())
            return false;
    }
    return true;
}

void Http2Guard::FromServer(const char* data, size_t size)
{
    m_fromServer.Feed(
        data, size,
        [&](uint8_t type, uint8_t flags, uint32_t stream, size_t length) {
            ServerFrame(type, flags, stream, length);
            return true;
        },
        [](const unsigned char*, const std::string&) { return true; });
}

bool Http2Guard::ClientPayload(const unsigned char* header, const std::string& payload, Clock::time_point now)
{
    const auto* p = reinterpret_cast<const unsigned char*>(payload.data());
    const uint32_t stream =
        ((uint32_t(header[5]) & 0x7f) << 24) | (uint32_t(header[6]) << 16) | (uint32_t(header[7]) << 8) | header[8];
    if (header[3] == Headers) {
        const size_t length = (size_t(header[0]) << 16) | (size_t(header[1]) << 8) | header[2];
        if (m_opened.stream == stream && payload.size() == length && LeavesTableAlone(payload))
            m_opened.headersWhole = true;
        else
            m_opened = {};
    } else if (header[3] == RstStream) {
        if (m_opened.headersWhole && m_opened.stream == stream)
            m_skippable.emplace_back(m_opened.from, m_fromClient.at);
        m_opened = {};
    } else if (header[3] == Settings && !(header[4] & Ack)) {
        // Only the preface's settings are held to the minimum: gRPC sizes its window to what it
        // measures later, and a reader that stops is closed for that instead.
        const bool preface = !m_settingsSeen;
        m_settingsSeen = true;
        for (size_t at = 0; at + 6 <= payload.size(); at += 6) {
            if ((uint16_t(p[at]) << 8 | p[at + 1]) != InitialWindowSize)
                continue;
            const int64_t window = (int64_t(p[at + 2]) << 24) | (int64_t(p[at + 3]) << 16) | (int64_t(p[at + 4]) << 8) |
                                   int64_t(p[at + 5]);
            if (preface && window < m_limits.minInitialWindow)
                return Refuse("window too small for a reply");
            for (auto& [id, s] : m_streams)
                s.window += window - m_initialWindow;
            m_initialWindow = window;
        }
    } else if (header[3] == WindowUpdate && payload.size() >= 4) {
        const int64_t increment =
            ((int64_t(p[0]) & 0x7f) << 24) | (int64_t(p[1]) << 16) | (int64_t(p[2]) << 8) | int64_t(p[3]);
        m_lastWindowUpdate = now;
        if (stream == 0) {
            m_connectionWindow = std::min(MaxWindow, m_connectionWindow + increment);
        } else if (auto it = m_streams.find(stream); it != m_streams.end()) {
            it->second.window = std::min(MaxWindow, it->second.window + increment);
        }
    }
    return true;
}

bool Http2Guard::ReplyBlocked() const
{
    for (const auto& [id, s] : m_streams)
        if (s.requestWhole && (s.window <= 0 || m_connectionWindow <= 0))
            return true;
    return false;
}

bool Http2Guard::ClientFrame(uint8_t type, uint8_t flags, uint32_t stream, size_t length, Clock::time_point now)
{
    // Only the reset of the call whose HEADERS came last lets the server pass over both.
    if (type != RstStream || stream != m_opened.stream || !m_opened.headersWhole || length != 4)
        m_opened = {};
    if (type == Headers || (type == Continuation && m_inHeaderBlock)) {
        m_headerBlock = type == Headers ? length : m_headerBlock + length;
        if (m_headerBlock > m_limits.maxHeaderBytes)
            return Refuse("header block too large");
        m_inHeaderBlock = !(flags & EndHeaders);
    }
    if (type == Headers && stream > m_lastClientStream && (stream & 1)) {
        m_lastClientStream = stream;
        if (m_streams.size() >= m_limits.maxStreams)
            return Refuse("too many calls in flight");
        m_streams.emplace(stream, Stream{0, (flags & EndStream) != 0, m_initialWindow});
        // Whole in these bytes, in one frame without padding or priority: the server may never
        // need to see it.
        if ((flags & EndHeaders) && !(flags & ~(EndHeaders | EndStream)) && m_fromClient.at >= 9 &&
            length <= MaxCapture)
            m_opened = {stream, m_fromClient.at - 9, false};
    } else if (type == Data) {
        auto it = m_streams.find(stream);
        if (it != m_streams.end() && (it->second.requestBytes += length) > m_limits.maxRequestBytes)
            return Refuse("request too large");
        if (it != m_streams.end() && (flags & EndStream))
            it->second.requestWhole = true;
    } else if (type == RstStream) {
        // A reset frees the stream at once but leaves its call queued inside gRPC: resets are what
        // a flood is made of, so they are rationed.
        if (!m_resets.Take(m_limits.resetBurst, m_limits.resetsPerSecond, now))
            return Refuse("too many resets");
        m_streams.erase(stream);
    } else if (type == Ping && !(flags & Ack)) {
        if (!m_pings.Take(m_limits.pingBurst, m_limits.pingsPerSecond, now))
            return Refuse("too many pings");
    }
    return true;
}

void Http2Guard::ServerFrame(uint8_t type, uint8_t flags, uint32_t stream, size_t length)
{
    if (type == Data) {
        m_connectionWindow -= static_cast<int64_t>(length);
        if (auto it = m_streams.find(stream); it != m_streams.end())
            it->second.window -= static_cast<int64_t>(length);
    }
    if (type == RstStream || ((type == Headers || type == Data) && (flags & EndStream)))
        m_streams.erase(stream);
}
