#pragma once

// Checks that a run left the account's own support folder as it found it. The tests run the
// program's test build over a scratch home, so nothing should reach the folder the product takes
// from the account record; the check records the folder (whether it and its parents exist, every
// entry with its bytes and mode) and compares it afterwards, and never changes it.

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace dobrix::testing {

namespace fs = std::filesystem;

inline std::string read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

struct FolderEntry {
  bool folder = false;
  std::optional<fs::path> link;  // a symbolic link's target; the link is not followed
  std::string bytes;
  fs::perms mode = fs::perms::none;

  bool operator==(const FolderEntry&) const = default;
};

struct FolderSnapshot {
  std::map<fs::path, bool> chain;           // each folder down to the support folder: exists?
  std::map<fs::path, FolderEntry> entries;  // everything inside the support folder

  static FolderSnapshot take(const fs::path& home) {
    FolderSnapshot snapshot;
    const fs::path support = home / "Library" / "Application Support" / "dobrix";
    for (const fs::path& folder :
         {home / "Library", home / "Library" / "Application Support", support}) {
      std::error_code ec;
      snapshot.chain[folder] = fs::is_directory(fs::symlink_status(folder, ec));
    }
    if (!snapshot.chain[support]) return snapshot;
    std::error_code ec;
    FolderEntry& root = snapshot.entries[support];
    root.folder = true;
    root.mode = fs::status(support, ec).permissions();
    for (auto it = fs::recursive_directory_iterator(support, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
      FolderEntry entry;
      const fs::file_status status = it->symlink_status(ec);
      entry.folder = fs::is_directory(status);
      entry.mode = status.permissions();
      if (fs::is_symlink(status)) {
        entry.link = fs::read_symlink(it->path(), ec);
      } else if (fs::is_regular_file(status)) {
        entry.bytes = read(it->path());
      }
      snapshot.entries[it->path()] = std::move(entry);
    }
    return snapshot;
  }
};

inline std::optional<fs::path> account_home() {
  const passwd* entry = getpwuid(getuid());
  if (!entry || !entry->pw_dir || !*entry->pw_dir) return std::nullopt;
  return fs::path(entry->pw_dir);
}

class SupportFolderCheck {
 public:
  SupportFolderCheck() : home_(account_home()) {
    if (home_) before_ = FolderSnapshot::take(*home_);
  }

  // Success when the folder is as it was; else names every path made, gone or changed.
  ::testing::AssertionResult unchanged() const {
    if (!home_) return ::testing::AssertionSuccess();
    const FolderSnapshot after = FolderSnapshot::take(*home_);
    std::string differences;
    for (const auto& [folder, existed] : before_.chain) {
      if (after.chain.at(folder) != existed) {
        differences += (existed ? "removed " : "added ") + folder.string() + "\n";
      }
    }
    for (const auto& [path, entry] : before_.entries) {
      const auto now = after.entries.find(path);
      if (now == after.entries.end()) {
        differences += "removed " + path.string() + "\n";
      } else if (!(now->second == entry)) {
        differences += "changed " + path.string() + "\n";
      }
    }
    for (const auto& [path, entry] : after.entries) {
      if (!before_.entries.count(path)) differences += "added " + path.string() + "\n";
    }
    if (differences.empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the account's support folder differs from before "
                                            "the run:\n"
                                         << differences;
  }

 private:
  std::optional<fs::path> home_;
  FolderSnapshot before_;
};

}  // namespace dobrix::testing
