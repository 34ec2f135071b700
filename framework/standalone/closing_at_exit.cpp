#include "framework/standalone/closing_at_exit.h"

#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "framework/standalone/spawn_named.h"
#include "framework/standalone/thread_names.h"

namespace dobrix::varne_standalone::closing_at_exit {

namespace {

struct Steps {
  std::mutex mutex;
  std::condition_variable done;
  std::map<std::uint64_t, std::function<void()>> steps;
  std::uint64_t next = 1;
  bool started = false;
  int running = 0;  // threads of the closing whose steps have not all returned
};

// Never freed: steps may still run while the process ends.
Steps& steps() {
  static auto* s = new Steps;
  return *s;
}

// Runs `body` on a thread of the closing, which the caller has counted as running. Without a
// thread the steps cannot be bounded: the process ends without them.
void run_counted(std::function<void()> body) {
  const auto finish = [] {
    Steps& done = steps();
    {
      std::lock_guard lock(done.mutex);
      --done.running;
    }
    done.done.notify_all();
  };
  Fallible<std::thread> thread =
      try_spawn_named(std::string(kExitThreadName), [body = std::move(body), finish] {
        body();
        finish();
      });
  if (!thread) {
    finish();
    return;
  }
  std::move(thread).value().detach();
}

}  // namespace

Registration& Registration::operator=(Registration&& other) noexcept {
  if (this != &other) {
    Registration gone(std::move(*this));
    id_ = std::exchange(other.id_, 0);
  }
  return *this;
}

Registration::~Registration() {
  if (id_ == 0) return;
  Steps& s = steps();
  std::lock_guard lock(s.mutex);
  s.steps.erase(id_);
}

Registration add(std::function<void()> step) {
  Steps& s = steps();
  std::unique_lock lock(s.mutex);
  const std::uint64_t id = s.next++;
  if (!s.started) {
    s.steps.emplace(id, std::move(step));
    return Registration(id);
  }
  // The closing has begun: its owner is asked to end at once, before it opens anything more.
  ++s.running;
  lock.unlock();
  run_counted(std::move(step));
  return Registration(id);
}

struct UntilEnd::Ended {
  std::mutex mutex;
  std::condition_variable changed;
  bool ended = false;
};

UntilEnd::UntilEnd(std::function<void()> ask_to_end) : ended_(std::make_shared<Ended>()) {
  registration_ = add([ended = ended_, ask = std::move(ask_to_end)] {
    ask();
    std::unique_lock lock(ended->mutex);
    ended->changed.wait(lock, [&] { return ended->ended; });
  });
}

UntilEnd::~UntilEnd() {
  if (!ended_) return;  // moved from
  {
    std::lock_guard lock(ended_->mutex);
    ended_->ended = true;
  }
  ended_->changed.notify_all();
}

void run_all(std::chrono::milliseconds deadline) {
  Steps& s = steps();
  const auto until = std::chrono::steady_clock::now() + deadline;
  std::unique_lock lock(s.mutex);
  if (!s.started) {
    s.started = true;
    std::vector<std::function<void()>> newest_first;
    for (auto at = s.steps.rbegin(); at != s.steps.rend(); ++at) newest_first.push_back(at->second);
    ++s.running;
    lock.unlock();
    run_counted([newest_first = std::move(newest_first)] {
      for (const auto& step : newest_first) step();
    });
    lock.lock();
  }
  s.done.wait_until(lock, until, [&] { return s.running == 0; });
}

}  // namespace dobrix::varne_standalone::closing_at_exit
