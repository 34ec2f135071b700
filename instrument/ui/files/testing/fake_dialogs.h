#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <vector>

#include "instrument/ui/files/dialogs.h"

namespace dobrix::files::testing {

// Dialogs that answer from a script (unscripted asks are cancelled), remember what they were
// asked, and can hold the worker inside the dialog until the test releases it.
class FakeDialogs : public Dialogs {
 public:
  enum class Kind { Open, Save, Folder };
  struct Asked {
    Kind kind;
    DialogAsk ask;
  };

  // The next answers, in order: a path, none for a cancel, or a throw.
  void answer(std::optional<std::filesystem::path> path) {
    std::lock_guard lock(mutex_);
    script_.push_back({std::move(path), false});
  }
  void answer_throw() {
    std::lock_guard lock(mutex_);
    script_.push_back({std::nullopt, true});
  }

  // While held, a dialog does not answer.
  void hold() {
    std::lock_guard lock(mutex_);
    held_ = true;
  }
  void release() {
    {
      std::lock_guard lock(mutex_);
      held_ = false;
    }
    changed_.notify_all();
  }

  // Waits until `count` dialogs have been asked for.
  bool wait_asked(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return asked_.size() >= count; });
  }

  std::vector<Asked> asked() const {
    std::lock_guard lock(mutex_);
    return asked_;
  }

  std::optional<std::filesystem::path> open(const DialogAsk& ask) override {
    return run(Kind::Open, ask);
  }
  std::optional<std::filesystem::path> save(const DialogAsk& ask) override {
    return run(Kind::Save, ask);
  }
  std::optional<std::filesystem::path> folder(const DialogAsk& ask) override {
    return run(Kind::Folder, ask);
  }

 private:
  struct Scripted {
    std::optional<std::filesystem::path> path;
    bool fail = false;
  };

  std::optional<std::filesystem::path> run(Kind kind, const DialogAsk& ask) {
    std::unique_lock lock(mutex_);
    asked_.push_back({kind, ask});
    changed_.notify_all();
    changed_.wait(lock, [&] { return !held_; });
    if (script_.empty()) return std::nullopt;
    Scripted next = std::move(script_.front());
    script_.pop_front();
    if (next.fail) throw std::runtime_error("dialog failed");
    return next.path;
  }

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Scripted> script_;
  std::vector<Asked> asked_;
  bool held_ = false;
};

}  // namespace dobrix::files::testing
