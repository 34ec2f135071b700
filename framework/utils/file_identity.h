#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>

namespace varne {

// What tells one state of a file from another without reading it: a file replaced, rewritten or
// touched changes at least one of these. Times keep their nanoseconds where the file system has
// them, so two writes within one second still differ.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  std::uintmax_t size = 0;
  std::int64_t modified_s = 0;
  std::int64_t modified_ns = 0;
  std::int64_t changed_s = 0;
  std::int64_t changed_ns = 0;
  // The file was modified or changed less than kSettledAfter before the identity was taken, so a
  // later write within the same tick of the file system's clock (a whole second or two on some)
  // may leave every field above as it is: equal identities then do not tell that the file is the
  // same. Not part of equality.
  bool racy = false;

  bool operator==(const FileIdentity& other) const {
    return device == other.device && inode == other.inode && size == other.size &&
           modified_s == other.modified_s && modified_ns == other.modified_ns &&
           changed_s == other.changed_s && changed_ns == other.changed_ns;
  }
};

// How long after its last change a file's times tell every later change: longer than the
// coarsest tick of the file systems written to (two seconds on FAT media).
inline constexpr std::chrono::seconds kSettledAfter{2};

// The identity of the file a path names now (links followed), or nothing when there is none or
// it cannot be seen. Nothing is an identity too: a file that appears where there was none
// compares unequal to it.
std::optional<FileIdentity> file_identity(const std::filesystem::path& path);

// Tests: the moment identities are taken at, in place of the system clock (none: the clock).
void set_identity_clock_for_tests(std::optional<std::chrono::system_clock::time_point> now);

}  // namespace varne
