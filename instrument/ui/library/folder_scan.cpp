/*
 * Walks a folder depth first and returns its tree of labelled entries. scan_with checks the root
 * and starts the set of visited folders; scan_children fills, sorts and dedupes one level and
 * calls itself for sub-folders, sharing that set. The label callback decides which files are
 * listed. Folders that cannot be opened give an empty result, not an error.
 */
#include "instrument/ui/library/folder_scan.h"

#include <algorithm>

#include "framework/utils/unicode_text.h"

namespace dobrix::folders {

namespace fs = std::filesystem;

namespace {

// Resolving links gives one key to a folder reached by several paths; if that fails, the path as
// given has to serve.
fs::path visit_key(const fs::path& folder) {
  std::error_code ec;
  fs::path canonical = fs::canonical(folder, ec);
  return ec ? folder : canonical;
}

void sort_by_label(std::vector<Entry>& entries) {
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    return ascii_lower(a.label) < ascii_lower(b.label);
  });
}

}  // namespace

std::vector<Entry> scan_with(const fs::path& root, const LabelFn& label) {
  std::error_code ec;
  if (!fs::is_directory(root, ec)) return {};
  std::set<fs::path> visited;
  std::error_code canon_ec;
  fs::path canonical = fs::canonical(root, canon_ec);
  // The root counts as visited, so a link back to it from below is skipped.
  if (!canon_ec) visited.insert(canonical);
  return scan_children(root, 0, visited, label);
}

std::vector<Entry> scan_children(const fs::path& folder, int depth, std::set<fs::path>& visited,
                                 const LabelFn& label) {
  if (depth > kMaxDepth) return {};
  std::error_code ec;
  fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
  if (ec) return {};
  std::vector<Entry> dirs, files;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    // Only listed entries count. Sorting comes later, so which ones a fuller folder keeps depends
    // on the directory's own order.
    if (dirs.size() + files.size() >= kMaxEntries) break;
    const fs::path& path = it->path();
    const std::string name = path.filename().native();
    if (!varne::is_valid_utf8(name) || name.starts_with('.') || name == "__MACOSX") continue;
    std::error_code type_ec;
    // The listing's file type spares a stat per entry; links are still followed.
    if (it->is_directory(type_ec)) {
      // Marked before descending, so a link inside the folder that leads back to it ends here.
      if (!visited.insert(visit_key(path)).second) continue;
      std::vector<Entry> children = scan_children(path, depth + 1, visited, label);
      if (!children.empty()) {
        dirs.push_back({Entry::Kind::Folder, name, path, std::move(children)});
      }
    } else if (std::optional<std::string> text = label(path)) {
      files.push_back({Entry::Kind::File, std::move(*text), path, {}});
    }
  }
  sort_by_label(dirs);
  sort_by_label(files);
  // Numbering follows the sort, so the first in order keeps its plain label. Folders and files are
  // numbered apart and may share one.
  dedupe(dirs);
  dedupe(files);
  dirs.insert(dirs.end(), std::make_move_iterator(files.begin()),
              std::make_move_iterator(files.end()));
  return dirs;
}

// Each final label is recorded too: "Kick", "kick", "kick 2" become "Kick", "kick 2", "kick 2 2".
void dedupe(std::vector<Entry>& entries) {
  std::set<std::string> taken;
  for (Entry& e : entries) {
    std::string key = ascii_lower(e.label);
    if (taken.contains(key)) {
      for (int n = 2;; ++n) {
        std::string candidate = e.label + " " + std::to_string(n);
        key = ascii_lower(candidate);
        if (!taken.contains(key)) {
          e.label = std::move(candidate);
          break;
        }
      }
    }
    taken.insert(std::move(key));
  }
}

}  // namespace dobrix::folders
