#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <system_error>

namespace varne {

// Which permission bits a replaced file ends up with.
struct FileMode {
  mode_t bits = 0644;
  // True: always `bits` (settings files stay private). False: a file that exists keeps its own
  // bits and only a new file gets `bits`.
  bool always = false;

  static constexpr FileMode keep_or(mode_t bits) { return {bits, false}; }
  static constexpr FileMode exactly(mode_t bits) { return {bits, true}; }
};

// Writes `bytes` to a temporary file in the folder of `path`, flushes it to the disk, gives it its
// mode and renames it over `path`. A crash or a failed write leaves the old file whole, and a
// failure removes the temporary file. The temporary name starts with "." and ends in ".tmp", so
// that folder listings by extension never pick it up, and is short whatever the target's name.
// The folder must exist.
std::error_code replace_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                             FileMode mode);

// Tests: every write after `bytes` bytes of a file fails with EIO (none: writes work).
void set_replace_file_fault_for_tests(std::optional<std::size_t> bytes);

}  // namespace varne
