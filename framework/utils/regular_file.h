#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace varne {

inline constexpr std::size_t kMiB = std::size_t(1) << 20;

// Every read has a bound, so that a runaway file costs a refusal instead of a long start and
// gigabytes of memory. Settings files hold a few lists; documents (state and preset files) hold a
// kit by reference. Kits and samples pass larger bounds of their own.
inline constexpr std::size_t kSettingsFileLimit = 4 * kMiB;
inline constexpr std::size_t kDocumentFileLimit = 64 * kMiB;

// A file's contents at the time they were asked for, or the text of the read error.
struct FileBytes {
  std::vector<std::uint8_t> bytes;
  std::optional<std::string> error;
  // The error lies in the file itself (not a regular file, too large) rather than in opening or
  // reading it, which may work another time (no permission, out of descriptors or memory, EIO).
  bool bad_file = false;
};

// The whole content of a regular file of at most `max_bytes` bytes. Paths come from documents
// and settings, so the file is opened without blocking, and anything else (a FIFO, a device, a
// folder), a larger file, a read error or running out of memory gives one line of text saying
// why ("not a regular file", "larger than 64 MiB", or the system's text) rather than a hang or a
// crash.
FileBytes read_file_bytes(const std::filesystem::path& path, std::size_t max_bytes);

// Tests: every open of read_file_bytes fails with this error number (none: opens work), as
// when descriptors, memory or permissions run out for a process that may not lose them.
void set_open_fault_for_tests(std::optional<int> error);

// The same, without the reason.
std::optional<std::vector<uint8_t>> read_regular_file(const std::filesystem::path& path,
                                                      std::size_t max_bytes = kSettingsFileLimit);

}  // namespace varne
