#pragma once

// A folder of the fuzz run's own, for the readers that take a path: created on first use under
// the system's temporary folder, removed when the process ends. Also the home folder the
// settings readers look in, so that a run never reads or writes the user's own files.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

namespace dobrix::fuzz {

// The scratch folder; the first call also makes it the home folder of the support folder.
const std::filesystem::path& scratch_dir();

// Replaces the file with exactly these bytes (creating its folder).
void write_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);
void write_file(const std::filesystem::path& path, std::string_view text);

// The input as text, for the readers of text.
inline std::string_view as_text(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

}  // namespace dobrix::fuzz
