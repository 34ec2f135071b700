#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace varne {

// The user's preset folder of a plug-in: the home folder / "Library/Audio/Presets" / the override
// when it gives a folder, else "varne" / vendor / plug-in (both through safe_filename). None
// without a home folder.
std::optional<std::filesystem::path> user_preset_root(std::string_view vendor,
                                                      std::string_view plugin,
                                                      std::optional<std::string_view> override_dir);

// A folder override as a relative path: split at "/" and "\", segments trimmed of white space,
// empty segments and "." skipped, each other segment through safe_filename. A ".." segment rejects
// the whole override, so it cannot climb out of the preset library; so does a text with no folder.
std::optional<std::filesystem::path> sanitize_preset_user_dir(std::string_view text);

}  // namespace varne
