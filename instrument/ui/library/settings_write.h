#pragma once

#include <filesystem>
#include <string_view>
#include <system_error>

namespace dobrix {

// Writes a settings file so that a crash never leaves it half written: the parent folders are
// created, the text goes into a temporary file (mode 0600) in the same folder, which then
// replaces the file by rename. An empty error on success.
std::error_code write_settings_file(const std::filesystem::path& path, std::string_view text);

}  // namespace dobrix
