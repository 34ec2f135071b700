/*
 * Compares a path's present identity with the remembered one and keeps the map bounded.
 */
#include "framework/utils/file_memo.h"

namespace varne {

namespace {

constexpr std::size_t kMostRemembered = 512;

}  // namespace

FileMemo::Look FileMemo::look(const std::filesystem::path& path) const {
  Look look{file_identity(path), false};
  const auto known = files_.find(path);
  // A path remembered as having no file counts as unchanged while it still has none.
  look.unchanged = known != files_.end() && known->second == look.now;
  return look;
}

void FileMemo::remember(const std::filesystem::path& path,
                        const std::optional<FileIdentity>& identity) {
  // Updating a known path at the limit clears nothing.
  if (files_.size() >= kMostRemembered && !files_.contains(path)) files_.clear();
  files_[path] = identity;
}

void FileMemo::forget(const std::filesystem::path& path) { files_.erase(path); }

}  // namespace varne
