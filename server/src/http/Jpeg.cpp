/*
 * Checks a buffer's JPEG structure in one forward pass: a cursor moves from marker to marker,
 * stepping over each segment by its own length field, while two flags record that a frame header
 * and then a scan were met. Reaching the end marker with both flags set is the only way to
 * succeed; running out of bytes first fails. Whatever follows the end marker is not looked at.
 */
#include "http/Jpeg.h"

#include <cstdint>

namespace {
bool IsFrameHeader(uint8_t marker)
{
    // SOF0-SOF15 but for DHT (C4), JPG (C8) and DAC (CC).
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}
} // namespace

bool Jpeg::IsWellFormed(std::string_view data)
{
    auto byte = [&](size_t i) { return static_cast<uint8_t>(data[i]); };
    if (data.size() < 4 || byte(0) != 0xFF || byte(1) != 0xD8)
        return false;
    bool frame = false, scan = false;
    size_t at = 2;
    while (at < data.size()) {
        if (byte(at) != 0xFF)
            return false;
        while (at < data.size() && byte(at) == 0xFF) // fill bytes
            ++at;
        if (at >= data.size())
            return false;
        const uint8_t marker = byte(at++);
        if (marker == 0xD9)
            return frame && scan;
        if (marker == 0xD8 || marker == 0x00)
            return false;
        if ((marker >= 0xD0 && marker <= 0xD7) || marker == 0x01)
            continue; // no length
        if (at + 2 > data.size())
            return false;
        // The length counts its own two bytes, so a value under 2 is invalid and adding it to the
        // cursor lands just past the segment.
        const size_t length = (size_t(byte(at)) << 8) | byte(at + 1);
        if (length < 2 || at + length > data.size())
            return false;
        if (IsFrameHeader(marker)) {
            // Requiring at least 8 keeps the reads up to at + 7 inside the segment. Three
            // components need a length of exactly 8 + 3 * 3 = 17.
            if (frame || length < 8)
                return false;
            const size_t height = (size_t(byte(at + 3)) << 8) | byte(at + 4);
            const size_t width = (size_t(byte(at + 5)) << 8) | byte(at + 6);
            const size_t components = byte(at + 7);
            if (width == 0 || height == 0 || components < 1 || components > 4 || length != 8 + 3 * components)
                return false;
            frame = true;
        }
        at += length;
        if (marker == 0xDA) {
            if (!frame)
                return false;
            scan = true;
            // Entropy-coded data runs to the next marker; FF 00 is a stuffed FF, FF D0-D7 a restart.
            while (at + 1 < data.size() &&
                   !(byte(at) == 0xFF && byte(at + 1) != 0x00 && !(byte(at + 1) >= 0xD0 && byte(at + 1) <= 0xD7)))
                ++at;
            if (at + 1 >= data.size())
                return false;
        }
    }
    return false;
}
