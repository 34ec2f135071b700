// Holds, for the end-to-end tests, the thread that asks libjack a port's flags, right after the
// answer: a preempted thread's view of a port gone stale. Loaded with LD_PRELOAD into a program
// that links libjack; the calls go on to libjack's own jack_port_flags.
//
// While the file that DOBRIX_HOLD_FILE names exists, the next call of jack_port_flags on the port
// named DOBRIX_HOLD_PORT (in full) gets libjack's answer, creates "<file>.held" and returns that
// answer only once the file is gone (at most 5 s later). Once per file: the hold then waits for
// the file to be made again.

#include <dlfcn.h>
#include <fcntl.h>
#include <jack/jack.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using Flags = int (*)(const jack_port_t*);
using Name = const char* (*)(const jack_port_t*);

// Looked up before main, so that no process thread ever calls dlsym.
Flags real_flags = nullptr;
Name real_name = nullptr;
const char* hold_file = nullptr;
const char* hold_port = nullptr;
// Plain storage: the constructor below may run before any C++ global's own initialisation.
char held_file[4096];
std::atomic<bool> holding{false};

void hold() {
  if (::access(hold_file, F_OK) != 0 || holding.exchange(true)) return;
  const int marker = ::open(held_file, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (marker >= 0) ::close(marker);
  const timespec step{0, 1'000'000};
  for (int waited = 0; waited < 5000 && ::access(hold_file, F_OK) == 0; ++waited) {
    nanosleep(&step, nullptr);
  }
  ::unlink(held_file);
  holding.store(false);
}

__attribute__((constructor)) void look_up() {
  real_flags = reinterpret_cast<Flags>(dlsym(RTLD_NEXT, "jack_port_flags"));
  real_name = reinterpret_cast<Name>(dlsym(RTLD_NEXT, "jack_port_name"));
  hold_file = std::getenv("DOBRIX_HOLD_FILE");
  hold_port = std::getenv("DOBRIX_HOLD_PORT");
  if (hold_file) std::snprintf(held_file, sizeof held_file, "%s.held", hold_file);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int jack_port_flags(const jack_port_t* port) {
  const int flags = real_flags ? real_flags(port) : 0;
  if (hold_file && hold_port && real_name) {
    const char* name = real_name(port);
    if (name && std::strcmp(name, hold_port) == 0) hold();
  }
  return flags;
}
