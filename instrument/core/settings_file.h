#pragma once

// Reading a settings file of the support folder whose failed read is answered by starting again
// from defaults and writing them back. The user's file is never simply written over: an
// unreadable one is first kept beside it and named on stderr.

#include <filesystem>
#include <string_view>
#include <system_error>

#include "framework/utils/function_ref.h"

namespace dobrix {

enum class SettingsRead {
  Parsed,       // `parse` took the file's text
  Missing,      // no file: start from defaults and write them
  SetAside,     // unreadable or not parsable, now kept as "<file>.unreadable": the same
  LeftInPlace,  // unreadable and could not be moved aside: defaults, but write nothing over it
};

// Reads `file` with the settings bound and hands its text to `parse`, which answers whether it
// took it. A file that cannot be read or parsed is renamed to "<file>.unreadable" (replacing an
// older one) and one line on stderr names it.
SettingsRead read_settings_file(const std::filesystem::path& file,
                                varne::FnRef<bool(std::string_view text)> parse);

// Writes a settings file of the support folder, making its missing folders. The text replaces
// the file by rename, so a crash or a full disk never leaves half a file, and the file is always
// owner-only (0600): settings name the user's folders and devices.
std::error_code write_settings_file(const std::filesystem::path& file, std::string_view text);

}  // namespace dobrix
