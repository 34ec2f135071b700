#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

namespace dobrix::varne_standalone::closing_at_exit {

// What the program holds open on a server (its JACK clients) is closed before the process ends,
// so that the server does not have to find the clients dead and kill them. Only their owners may
// close them: each owner registers a step that closes its clients (a worker thread that owns
// them is asked to end, and waited for). The steps run newest first, on a thread of their own,
// under one deadline: a stuck server blocks a step for as long as it is stuck, and the process
// then ends without it. An owner that registers once the closing has begun (a start that goes on
// after a signal) has its step run at once, on a thread of its own, and the closing waits for it
// too: what it opens is closed, not left to the server.

// A registered step, removed when this goes; movable.
class Registration {
 public:
  Registration() = default;
  explicit Registration(std::uint64_t id) : id_(id) {}
  Registration(Registration&& other) noexcept : id_(other.id_) { other.id_ = 0; }
  Registration& operator=(Registration&& other) noexcept;
  ~Registration();

 private:
  std::uint64_t id_ = 0;
};

// Adds a step; it may run on another thread at any time until the registration goes, and holds
// only what it shares with its owner.
[[nodiscard]] Registration add(std::function<void()> step);

// The part of a worker thread that owns JACK clients until it ends: `ask_to_end` makes the thread
// close them and end soon; the step waits until this object is gone, which the thread holds to
// its very end.
class UntilEnd {
 public:
  explicit UntilEnd(std::function<void()> ask_to_end);
  UntilEnd(UntilEnd&&) noexcept = default;
  UntilEnd& operator=(UntilEnd&&) noexcept = default;
  ~UntilEnd();

 private:
  struct Ended;
  std::shared_ptr<Ended> ended_;
  Registration registration_;
};

// How long the steps may take at exit before the process ends anyway.
inline constexpr std::chrono::seconds kDeadline{2};

// Runs every registered step once; returns when they, and those of owners registered since, have
// all returned or `deadline` has passed (the steps under way are then left behind). A later call,
// or one from another thread meanwhile, waits for the same run.
void run_all(std::chrono::milliseconds deadline = kDeadline);

}  // namespace dobrix::varne_standalone::closing_at_exit
