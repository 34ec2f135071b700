#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "framework/utils/log.h"

namespace varne::testing {

// Installs a sink that keeps every message while the capture lives, then puts the old one back.
class LogCapture {
 public:
  struct Entry {
    log::Level level;
    std::string target;
    std::string text;
    bool operator==(const Entry&) const = default;
  };

  LogCapture() {
    previous_ =
        log::set_sink([this](log::Level level, std::string_view target, std::string_view text) {
          std::lock_guard lock(mutex_);
          entries_.push_back({level, std::string(target), std::string(text)});
        });
  }
  ~LogCapture() { log::set_sink(std::move(previous_)); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<Entry> entries() const {
    std::lock_guard lock(mutex_);
    return entries_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<Entry> entries_;
  log::Sink previous_;
};

}  // namespace varne::testing
