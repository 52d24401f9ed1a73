/*
 * Builds and signs the text that describes an object-store request, and converts HTTP dates in
 * both directions. StringToSign lays out the request's fields, and Sign turns such a text into a
 * Base64 HMAC-SHA1. The date functions share one month table and work in GMT. Nothing here keeps
 * state between calls.
 */
#include "http/OssSignature.h"

#include <cstdio>
#include <ctime>

#include "auth/Crypto.h"

std::string OssSignature::StringToSign(const std::string& verb, const std::string& contentMd5,
                                       const std::string& contentType, const std::string& date,
                                       const std::map<std::string, std::string>& ossHeaders,
                                       const std::string& canonicalizedResource)
{
    // An empty field still leaves its newline, so the later ones keep their position. The map
    // iterates in name order, so header lines come out sorted however they were added.
    std::string text = verb + "\n" + contentMd5 + "\n" + contentType + "\n" + date + "\n";
    for (const auto& [name, value] : ossHeaders)
        text += name + ":" + value + "\n";
    return text + canonicalizedResource;
}

std::string OssSignature::Sign(const std::string& secret, const std::string& stringToSign)
{
    return Crypto::Base64(Crypto::HmacSha1(secret, stringToSign));
}

namespace {
constexpr const char* Days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* Months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
} // namespace

std::optional<std::chrono::system_clock::time_point> OssSignature::ParseHttpDate(const std::string& text)
{
    // Parsed by hand: strptime's month names follow the process locale.
    char day[4] = {}, month[4] = {}, zone[4] = {};
    int mday = 0, year = 0, hour = 0, minute = 0, second = 0, consumed = 0;
    // %3s leaves room for the terminator in the four-byte buffers. %n is not counted in the
    // result, hence 8, and comparing consumed with the size rejects trailing text.
    if (std::sscanf(text.c_str(), "%3s, %d %3s %d %d:%d:%d %3s%n", day, &mday, month, &year, &hour, &minute, &second,
                    zone, &consumed) != 8 ||
        static_cast<size_t>(consumed) != text.size() || std::string(zone) != "GMT")
        return std::nullopt;
    std::tm tm{};
    // -1 marks an unknown month, since 0 is January.
    tm.tm_mon = -1;
    for (int i = 0; i < 12; ++i) {
        if (std::string(month) == Months[i])
            tm.tm_mon = i;
    }
    if (tm.tm_mon < 0 || mday < 1 || mday > 31 || year < 1970 || hour > 23 || minute > 59 || second > 60 || hour < 0 ||
        minute < 0 || second < 0)
        return std::nullopt;
    tm.tm_mday = mday;
    tm.tm_year = year - 1900;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    // With the year at least 1970 a valid time is not negative, so -1 can only mean failure. A
    // second of 60 carries into the next minute.
    const std::time_t seconds = timegm(&tm);
    if (seconds == static_cast<std::time_t>(-1))
        return std::nullopt;
    return std::chrono::system_clock::from_time_t(seconds);
}

std::string OssSignature::FormatHttpDate(std::chrono::system_clock::time_point time)
{
    const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
    std::tm tm{};
    gmtime_r(&seconds, &tm);
    // A four-digit year gives 29 characters plus the terminator, such as "Thu, 01 Jan 1970
    // 00:00:00 GMT" for time zero.
    char out[40];
    std::snprintf(out, sizeof out, "%s, %02d %s %04d %02d:%02d:%02d GMT", Days[tm.tm_wday], tm.tm_mday,
                  Months[tm.tm_mon], tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return out;
}
