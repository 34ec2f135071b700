#pragma once

#include <optional>
#include <string_view>

namespace dobrix {

// The last component of a path with only "/" as separator: trailing separators and "."
// components are ignored, so "drums/kick.wav/" gives "kick.wav" and "a/." gives "a". Nothing for
// "", "/", "." and a path ending in "..".
std::optional<std::string_view> path_file_name(std::string_view path);

}  // namespace dobrix
