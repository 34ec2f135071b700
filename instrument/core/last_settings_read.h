#pragma once

// The value last read from each settings file in this run, standing in while a file cannot be
// read, so that a passing read error never costs the user's list. Thread-safe.

#include <filesystem>
#include <map>
#include <mutex>

#include "instrument/core/settings_file.h"

namespace dobrix {

template <class T>
class LastSettingsRead {
 public:
  // After a read that could not read the file: the value last kept for it, if any, in `value`.
  void stand_in(const std::filesystem::path& file, SettingsRead read, T& value) const {
    if (read != SettingsRead::Unread) return;
    std::lock_guard lock(mutex_);
    if (auto last = last_.find(file); last != last_.end()) value = last->second;
  }

  // After a read that the file may be written after: `value` is the file's now.
  void keep(const std::filesystem::path& file, SettingsRead read, const T& value) {
    if (!may_write_after(read)) return;
    std::lock_guard lock(mutex_);
    last_[file] = value;
  }

 private:
  mutable std::mutex mutex_;
  std::map<std::filesystem::path, T> last_;
};

}  // namespace dobrix
