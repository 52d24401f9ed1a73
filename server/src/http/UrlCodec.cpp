/*
 * Turns the query part of a request target into a map of decoded keys and values. ParseQuery cuts
 * the text at its separators first and runs PercentDecode on each piece afterwards.
 */
#include "http/UrlCodec.h"

namespace {
int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}
} // namespace

std::optional<std::string> UrlCodec::PercentDecode(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out.push_back(text[i]);
            continue;
        }
        // Two characters must follow the '%': "%41" passes with i = 0 and size 3, while "%4" is
        // refused.
        if (i + 2 >= text.size())
            return std::nullopt;
        const int high = HexValue(text[i + 1]);
        const int low = HexValue(text[i + 2]);
        if (high < 0 || low < 0)
            return std::nullopt;
        out.push_back(static_cast<char>(high * 16 + low));
        i += 2;
    }
    return out;
}

std::map<std::string, std::string> UrlCodec::ParseQuery(std::string_view target)
{
    std::map<std::string, std::string> result;
    const size_t mark = target.find('?');
    if (mark == std::string_view::npos)
        return result;
    std::string_view query = target.substr(mark + 1);
    const size_t fragment = query.find('#');
    if (fragment != std::string_view::npos)
        query = query.substr(0, fragment);
    while (!query.empty()) {
        const size_t amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        const size_t eq = pair.find('=');
        // Decoding after the split keeps escaped separators as data: "a=1%262" gives a the value
        // "1&2". A pair without '=' gets an empty value.
        const auto key = UrlCodec::PercentDecode(pair.substr(0, eq));
        const auto value =
            UrlCodec::PercentDecode(eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1));
        // emplace leaves an existing key alone, which is what makes the first value win.
        if (key && value && !key->empty())
            result.emplace(*key, *value);
    }
    return result;
}
