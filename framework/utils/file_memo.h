#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>

#include "framework/utils/file_identity.h"

namespace varne {

// Files remembered by path with the identity they had then, so that work already done on a file
// (a read that failed, a result kept) is done again only once the file changed. The identity is
// taken before the file is read, so a change during the read is seen at the next look.
class FileMemo {
 public:
  // What a path names now.
  struct Look {
    std::optional<FileIdentity> now;  // none: no file (or none that can be seen)
    bool unchanged = false;           // remembered, and the file is as it was then
  };

  Look look(const std::filesystem::path& path) const;
  // Remembers the path with the identity taken before its read. Past a few hundred paths the
  // oldest state is dropped wholesale: paths are remembered to save work, never needed.
  void remember(const std::filesystem::path& path, const std::optional<FileIdentity>& identity);
  void forget(const std::filesystem::path& path);
  std::size_t size() const { return files_.size(); }

  bool operator==(const FileMemo&) const = default;

 private:
  std::map<std::filesystem::path, std::optional<FileIdentity>> files_;
};

}  // namespace varne
