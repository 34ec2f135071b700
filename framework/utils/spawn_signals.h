#pragma once

#include <spawn.h>

namespace varne {

// posix_spawn attributes that give a child SIGPIPE's default action back, and no blocked signal.
// The program ignores SIGPIPE for itself (a write to a peer that went away must fail, not end it),
// and an ignored signal would pass on to every program it starts, which expect to end on a closed
// pipe. A child also inherits the mask of the thread that starts it, and libjack blocks SIGPIPE on
// the thread that sets up its globals.
class SpawnSignals {
 public:
  SpawnSignals();
  ~SpawnSignals();
  SpawnSignals(const SpawnSignals&) = delete;
  SpawnSignals& operator=(const SpawnSignals&) = delete;

  // For posix_spawn; null (the child inherits the program's actions) when they could not be set.
  const posix_spawnattr_t* get() const { return ready_ ? &attributes_ : nullptr; }

 private:
  posix_spawnattr_t attributes_;
  bool ready_ = false;
};

}  // namespace varne
