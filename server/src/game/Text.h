#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// Checks on player-typed text. Everything arrives as bytes from the wire, so nothing is trusted to be
// valid UTF-8.
namespace Text {
// Code points in s, or nothing when s is not well-formed UTF-8 (overlong forms and surrogates included).
std::optional<size_t> CodePoints(std::string_view s);
// True when s holds a space of any kind, a control character or an invisible formatting character.
bool HasSpaceOrControl(std::string_view s);
// Like HasSpaceOrControl but lets ordinary spaces, tabs and line breaks through (titles, descriptions).
bool HasControl(std::string_view s);
} // namespace Text
