#pragma once

#include <QString>

// Percent-encoding of URI data (RFC 3986): the unreserved characters A-Z a-z 0-9 - . _ ~
// stay, every other byte of the UTF-8 form becomes %XX with upper-case hex digits.
class WebUtility
{
  public:
    // A null string is an argument error (std::invalid_argument); an empty one encodes to "".
    static QString EscapeString(const QString& text);
    // The reverse. Malformed escapes are kept as they are; null is std::invalid_argument.
    static QString UnescapeString(const QString& text);
};
