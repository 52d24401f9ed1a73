#pragma once

#include <string_view>

// Walks a JPEG's marker segments: what a decoder needs before it reads a pixel (a frame header with
// a size and one to four components, a scan) and the end marker, so a file that only begins like a
// JPEG is not taken for one. The pixels themselves are not decoded.
class Jpeg
{
  public:
    static bool IsWellFormed(std::string_view data);
};
