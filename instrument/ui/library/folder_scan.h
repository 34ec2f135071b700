#pragma once

// Scanning a user folder into a tree of labelled files, with fixed limits on depth and size and
// a fixed order: sub-folders first, then files, each group sorted without regard to ASCII case.

#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "framework/utils/unicode_text.h"

namespace dobrix::folders {

// A file (label, path) or a folder (label, children); a folder entry has at least one child.
struct Entry {
  enum class Kind : uint8_t { File, Folder };

  Kind kind = Kind::File;
  std::string label;
  std::filesystem::path path;   // File
  std::vector<Entry> children;  // Folder

  bool operator==(const Entry&) const = default;
};

// The label of a file, or nothing when the file is not to be listed.
using LabelFn = std::function<std::optional<std::string>(const std::filesystem::path&)>;

// Deepest level listed below the root, and the most entries kept per folder.
inline constexpr int kMaxDepth = 5;
inline constexpr std::size_t kMaxEntries = 400;

// The scan of a root folder; empty when it is not a folder.
std::vector<Entry> scan_with(const std::filesystem::path& root, const LabelFn& label);

// One folder at `depth` below the root. `visited` holds the folders already scanned, so that a
// link loop is followed once.
std::vector<Entry> scan_children(const std::filesystem::path& folder, int depth,
                                 std::set<std::filesystem::path>& visited, const LabelFn& label);

// Makes labels unique without regard to ASCII case: a repeated label gets " 2", " 3", ...
void dedupe(std::vector<Entry>& entries);

// The label in ASCII lower case is the key of sorting and of uniqueness.
using varne::ascii_lower;

}  // namespace dobrix::folders
