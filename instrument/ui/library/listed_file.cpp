/*
 * Tests folder membership by comparing resolved paths, and file identity by asking the file system
 * directly; a file system error counts as a no.
 */
#include "instrument/ui/library/listed_file.h"

#include <algorithm>
#include <system_error>

namespace dobrix::folders {

namespace {

// The path as the file system resolves it, without a trailing separator; empty on failure.
std::filesystem::path resolved(const std::filesystem::path& path) {
  std::error_code ec;
  std::filesystem::path out = std::filesystem::weakly_canonical(path, ec);
  if (ec) return {};
  // A path such as "/a/b/" ends in an empty component, which would match nothing in the path of a
  // file below it.
  if (!out.has_filename()) out = out.parent_path();
  return out;
}

}  // namespace

bool lies_below(const std::vector<std::filesystem::path>& folders,
                const std::filesystem::path& file) {
  const std::filesystem::path target = resolved(file);
  if (target.empty()) return false;
  for (const std::filesystem::path& folder : folders) {
    const std::filesystem::path root = resolved(folder);
    if (root.empty()) continue;
    const auto [r, t] = std::mismatch(root.begin(), root.end(), target.begin(), target.end());
    // Whole components must match, so "/kits/a" does not hold "/kits/ab/x.json"; a target equal to
    // the root is not below it.
    if (r == root.end() && t != target.end()) return true;
  }
  return false;
}

bool same_file(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::error_code ec;
  return std::filesystem::equivalent(a, b, ec) && !ec;
}

}  // namespace dobrix::folders
