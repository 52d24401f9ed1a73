#pragma once

#include <filesystem>
#include <optional>
#include <string>

// Maps request paths of the content host to files under its root folder. Only the announcement
// folder, the per-platform version files and the resource-update area are published; anything else,
// including whatever a symlink would reach outside the root, is not found.
class ContentHost
{
  public:
    explicit ContentHost(const std::string& root);

    // urlPath is the decoded request path, beginning with '/'.
    std::optional<std::filesystem::path> Resolve(const std::string& urlPath) const;

    bool HasRoot() const { return m_root.has_value(); }

    static std::string ContentTypeFor(const std::filesystem::path& file);

  private:
    std::optional<std::filesystem::path> m_root; // canonical; empty when the folder is missing
};
