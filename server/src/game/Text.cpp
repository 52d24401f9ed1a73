/*
 * Walks player text as UTF-8, one code point at a time, to count its length or look for unwanted
 * characters. One strict decoder feeds both the count and the scans, so they agree on what is
 * malformed: the count then yields nothing and the scans answer true. No state is kept between
 * calls; empty text counts as zero and passes both scans.
 */
#include "game/Text.h"

#include <cstdint>
#include <vector>

namespace {
// Decodes one code point at s[i]; returns false on malformed input.
bool Next(std::string_view s, size_t& i, uint32_t& cp)
{
    auto b = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
    uint8_t c = b(i);
    size_t len;
    if (c < 0x80) {
        cp = c;
        len = 1;
    } else if (c >= 0xC2 && c <= 0xDF) {
        // 0xC0 and 0xC1 could only begin overlong forms, so they match no branch and are refused.
        cp = c & 0x1F;
        len = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        cp = c & 0x0F;
        len = 3;
    } else if (c >= 0xF0 && c <= 0xF4) {
        cp = c & 0x07;
        len = 4;
    } else
        return false;
    if (i + len > s.size())
        return false;
    for (size_t k = 1; k < len; ++k) {
        uint8_t t = b(i + k);
        if ((t & 0xC0) != 0x80)
            return false;
        // Each trailing byte adds six bits: for C3 A9, cp starts as 3 and becomes 3 * 64 + 0x29 =
        // 0xE9.
        cp = (cp << 6) | (t & 0x3F);
    }
    if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF))
        return false;
    // i moves only past a whole valid code point, by at least one byte, so the callers' loops
    // always end.
    i += len;
    return true;
}

bool IsControl(uint32_t cp)
{
    return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || (cp >= 0x200B && cp <= 0x200F) ||
           (cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2060 && cp <= 0x206F) || cp == 0xFEFF || cp == 0x2028 ||
           cp == 0x2029 || (cp >= 0xFFF9 && cp <= 0xFFFB) || cp == 0xAD;
}

bool IsSpace(uint32_t cp)
{
    return cp == 0x20 || cp == 0xA0 || cp == 0x1680 || (cp >= 0x2000 && cp <= 0x200A) || cp == 0x202F || cp == 0x205F ||
           cp == 0x3000;
}

template <typename Pred> bool Any(std::string_view s, Pred pred)
{
    size_t i = 0;
    while (i < s.size()) {
        uint32_t cp;
        if (!Next(s, i, cp))
            return true; // malformed text is refused like a control character
        if (pred(cp))
            return true;
    }
    return false;
}
} // namespace

namespace Text {
std::optional<size_t> CodePoints(std::string_view s)
{
    size_t i = 0, n = 0;
    while (i < s.size()) {
        uint32_t cp;
        if (!Next(s, i, cp))
            return std::nullopt;
        ++n;
    }
    return n;
}

bool HasSpaceOrControl(std::string_view s)
{
    return Any(s, [](uint32_t cp) { return IsControl(cp) || IsSpace(cp); });
}

bool HasControl(std::string_view s)
{
    return Any(s, [](uint32_t cp) { return cp != '\n' && cp != '\r' && cp != '\t' && IsControl(cp); });
}
} // namespace Text
