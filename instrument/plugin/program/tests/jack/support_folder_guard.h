#pragma once

// Keeps the account's real support folder as a test found it. A program run under test takes
// its support folder from the account record, not from HOME, and creates files there; the guard
// records the folder (whether it and its parents exist, every entry with its bytes and mode) and
// puts it back when it goes, also after a failed or timed-out step.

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
  std::vector<std::pair<fs::path, bool>> chain;  // each folder down to the support folder: exists?
  std::map<fs::path, FolderEntry> entries;       // everything inside the support folder

  bool operator==(const FolderSnapshot&) const = default;

  static FolderSnapshot take(const fs::path& home) {
    FolderSnapshot snapshot;
    const fs::path support = home / "Library" / "Application Support" / "dobrix";
    for (const fs::path& folder :
         {home / "Library", home / "Library" / "Application Support", support}) {
      std::error_code ec;
      snapshot.chain.emplace_back(folder, fs::is_directory(fs::symlink_status(folder, ec)));
    }
    if (!snapshot.chain.back().second) return snapshot;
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

class SupportFolderGuard {
 public:
  explicit SupportFolderGuard(fs::path home)
      : home_(std::move(home)), before_(FolderSnapshot::take(home_)) {}
  SupportFolderGuard(const SupportFolderGuard&) = delete;
  SupportFolderGuard& operator=(const SupportFolderGuard&) = delete;
  ~SupportFolderGuard() { restore(); }

  const FolderSnapshot& before() const { return before_; }

  // Removes what appeared since, and puts back what changed or went.
  void restore() const {
    std::error_code ec;
    for (const auto& [folder, existed] : before_.chain) {
      if (!existed) {
        // Everything from the first folder that was absent down was made since.
        fs::remove_all(folder, ec);
        return;
      }
    }
    const fs::path support = before_.chain.back().first;
    std::vector<fs::path> extra;
    for (auto it = fs::recursive_directory_iterator(support, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
      if (!before_.entries.count(it->path())) extra.push_back(it->path());
    }
    for (const fs::path& path : extra) fs::remove_all(path, ec);
    // Parents sort before their children, so folders exist before their files are written.
    for (const auto& [path, entry] : before_.entries) {
      const fs::file_status now = fs::symlink_status(path, ec);
      if (entry.link) {
        if (!fs::is_symlink(now) || fs::read_symlink(path, ec) != *entry.link) {
          fs::remove_all(path, ec);
          fs::create_symlink(*entry.link, path, ec);
        }
        continue;
      }
      if (entry.folder) {
        if (!fs::is_directory(now)) {
          fs::remove_all(path, ec);
          fs::create_directory(path, ec);
        }
      } else if (!fs::is_regular_file(now) || read(path) != entry.bytes) {
        if (!fs::is_regular_file(now)) fs::remove_all(path, ec);
        fs::permissions(path, fs::perms::owner_write, fs::perm_options::add, ec);
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(entry.bytes.data(), std::streamsize(entry.bytes.size()));
      }
      fs::permissions(path, entry.mode, fs::perm_options::replace, ec);
    }
  }

 private:
  fs::path home_;
  FolderSnapshot before_;
};

}  // namespace dobrix::testing
