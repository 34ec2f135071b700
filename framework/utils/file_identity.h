#pragma once

#include <sys/types.h>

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

  bool operator==(const FileIdentity&) const = default;
};

// The identity of the file a path names now (links followed), or nothing when there is none or
// it cannot be seen. Nothing is an identity too: a file that appears where there was none
// compares unequal to it.
std::optional<FileIdentity> file_identity(const std::filesystem::path& path);

}  // namespace varne
