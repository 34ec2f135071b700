/*
 * Sets up the spawn attributes in the constructor and destroys them once: there if a setting
 * fails, otherwise in the destructor.
 */
#include "framework/utils/spawn_signals.h"

#include <signal.h>

namespace varne {

SpawnSignals::SpawnSignals() {
  if (posix_spawnattr_init(&attributes_) != 0) return;
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigset_t none;
  sigemptyset(&none);
  // Without the two flags posix_spawn would ignore both signal sets.
  if (posix_spawnattr_setsigdefault(&attributes_, &defaults) != 0 ||
      posix_spawnattr_setsigmask(&attributes_, &none) != 0 ||
      posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK) != 0) {
    posix_spawnattr_destroy(&attributes_);
    return;
  }
  ready_ = true;
}

SpawnSignals::~SpawnSignals() {
  if (ready_) posix_spawnattr_destroy(&attributes_);
}

}  // namespace varne
