#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

// RFC 3986 percent-decoding of query values. '+' stays a plus sign: clients encode a space as %20.
class UrlCodec
{
  public:
    // Nothing when a '%' is not followed by two hex digits.
    static std::optional<std::string> PercentDecode(std::string_view text);
    // The query of a request target ("/path?a=1&b=2"); the first value of a repeated key wins and
    // malformed pairs are dropped.
    static std::map<std::string, std::string> ParseQuery(std::string_view target);
};
