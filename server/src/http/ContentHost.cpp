/*
 * Turns a request path into a file under a fixed root, or into nothing. A path is split into
 * segments, checked against the publishing rules, joined to the root and resolved through
 * symlinks; the real location then has to pass the same rules again. The root is made canonical
 * once, at construction, and without a usable one no path resolves.
 */
#include "http/ContentHost.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;

namespace {
constexpr std::array<std::string_view, 5> Platforms = {"Android", "IOS", "Windows", "MacOS", "Linux"};

bool IsPublished(const std::vector<std::string>& segments)
{
    const std::string& top = segments.front();
    if (top == "Announcement")
        return segments.size() == 2;
    if (top == "Resources")
        return segments.size() >= 2;
    // For example /Android/version.json is published, while /Android/other.json and /Android alone
    // are not.
    const bool isPlatform = std::find(Platforms.begin(), Platforms.end(), top) != Platforms.end();
    return isPlatform && segments.size() == 2 && segments[1] == "version.json";
}

bool IsPlainSegment(const std::string& segment)
{
    // Rejecting every leading dot covers ".", ".." and hidden files alike.
    return !segment.empty() && segment.front() != '.' && segment.find('\\') == std::string::npos &&
           segment.find('\0') == std::string::npos;
}

bool IsInside(const fs::path& root, const fs::path& file)
{
    // Compares whole path components, so /srv/www2 is not inside /srv/www as a string prefix test
    // would have it. The root itself does not count as inside.
    auto [rootEnd, fileIt] = std::mismatch(root.begin(), root.end(), file.begin(), file.end());
    return rootEnd == root.end() && fileIt != file.end();
}
} // namespace

ContentHost::ContentHost(const std::string& root)
{
    std::error_code ec;
    if (root.empty())
        return;
    // Resolve compares canonical file paths with this one, so a root kept with a symlink in it
    // would match none of them.
    const fs::path canonical = fs::canonical(root, ec);
    if (!ec && fs::is_directory(canonical, ec))
        m_root = canonical;
}

std::optional<fs::path> ContentHost::Resolve(const std::string& urlPath) const
{
    if (!m_root || urlPath.size() < 2 || urlPath.front() != '/')
        return std::nullopt;

    std::vector<std::string> segments;
    size_t start = 1;
    while (true) {
        const size_t slash = urlPath.find('/', start);
        segments.push_back(urlPath.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
        // A doubled or trailing slash gives an empty segment and is refused here, before the path
        // touches the file system.
        if (!IsPlainSegment(segments.back()))
            return std::nullopt;
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    if (!IsPublished(segments))
        return std::nullopt;

    fs::path candidate = *m_root;
    for (const auto& segment : segments)
        candidate /= segment;

    std::error_code ec;
    const fs::path real = fs::canonical(candidate, ec);
    if (ec || !IsInside(*m_root, real) || !fs::is_regular_file(real, ec))
        return std::nullopt;
    // A symlink may lead back into the folder; what it reaches must be published in its own right.
    std::vector<std::string> realSegments;
    for (const auto& part : real.lexically_relative(*m_root)) {
        realSegments.push_back(part.string());
        if (!IsPlainSegment(realSegments.back()))
            return std::nullopt;
    }
    if (realSegments.empty() || !IsPublished(realSegments))
        return std::nullopt;
    return real;
}

std::string ContentHost::ContentTypeFor(const fs::path& file)
{
    const std::string ext = file.extension().string();
    // The match is case-sensitive, so ".TXT" falls through to the binary type.
    if (ext == ".txt")
        return "text/plain; charset=utf-8";
    if (ext == ".json")
        return "application/json; charset=utf-8";
    if (ext == ".xml")
        return "application/xml; charset=utf-8";
    return "application/octet-stream";
}
