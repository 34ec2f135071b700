// Holds, for the end-to-end tests, the thread that looks at its input port's peers, right after
// libjack's answer for one peer's flags: a preempted thread's view of a port gone stale. Loaded
// with LD_PRELOAD into a program that links libjack; the calls go on to libjack's own functions.
//
// A look starts with jack_port_connected on the thread's own input port; its first
// jack_port_flags on the port named DOBRIX_HOLD_PORT (in full) is the one held, and no later
// call of that look: a hold on the last look before the port's buffer is taken would leave the
// program nothing to act on. While the file that DOBRIX_HOLD_FILE names exists, that call gets
// libjack's answer, creates "<file>.held" and returns that answer only once the file is gone (at
// most 120 s later). Then it writes "<file>.released", two words: "removed" or "timed-out", how
// the hold ended, and "stale" when the graph of the held cycle still connects the peer to our
// port while the peer is no longer an output (a swap the look did not see), else "settled". Once
// per file: the hold then waits for the file to be made again.

#include <dlfcn.h>
#include <fcntl.h>
#include <jack/jack.h>
#include <pthread.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using Flags = int (*)(const jack_port_t*);
using Name = const char* (*)(const jack_port_t*);
using Connected = int (*)(const jack_port_t*);
using ConnectedTo = int (*)(const jack_port_t*, const char*);

// Looked up before main, so that no process thread ever calls dlsym.
Flags real_flags = nullptr;
Name real_name = nullptr;
Connected real_connected = nullptr;
ConnectedTo real_connected_to = nullptr;
const char* hold_file = nullptr;
const char* hold_port = nullptr;
// Plain storage: the constructor below may run before any C++ global's own initialisation.
char held_file[4096];
char released_file[4096];
std::atomic<bool> holding{false};
// The look under way: its thread, its input port, and whether it has asked the held port's flags.
std::atomic<pthread_t> looking_thread{};
std::atomic<const jack_port_t*> looking_port{nullptr};
std::atomic<bool> armed{false};

void write_file(const char* path, const char* text) {
  const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return;
  (void)!::write(fd, text, std::strlen(text));
  ::close(fd);
}

// Whether the graph of this cycle still connects `peer` to our port, `peer` being no output.
bool stale(const jack_port_t* peer) {
  const jack_port_t* ours = looking_port.load();
  if (!ours || !real_connected_to) return false;
  const char* our_name = real_name(ours);
  return our_name && (real_flags(peer) & JackPortIsOutput) == 0 &&
         real_connected_to(peer, our_name) > 0;
}

void hold(const jack_port_t* peer) {
  if (::access(hold_file, F_OK) != 0 || holding.exchange(true)) return;
  write_file(held_file, "");
  const timespec step{0, 1'000'000};
  int waited = 0;
  for (; waited < 120'000 && ::access(hold_file, F_OK) == 0; ++waited) nanosleep(&step, nullptr);
  const bool removed = ::access(hold_file, F_OK) != 0;
  char how[32];
  std::snprintf(how, sizeof how, "%s %s\n", removed ? "removed" : "timed-out",
                stale(peer) ? "stale" : "settled");
  write_file(released_file, how);
  ::unlink(held_file);
  holding.store(false);
}

__attribute__((constructor)) void look_up() {
  real_flags = reinterpret_cast<Flags>(dlsym(RTLD_NEXT, "jack_port_flags"));
  real_name = reinterpret_cast<Name>(dlsym(RTLD_NEXT, "jack_port_name"));
  real_connected = reinterpret_cast<Connected>(dlsym(RTLD_NEXT, "jack_port_connected"));
  real_connected_to = reinterpret_cast<ConnectedTo>(dlsym(RTLD_NEXT, "jack_port_connected_to"));
  hold_file = std::getenv("DOBRIX_HOLD_FILE");
  hold_port = std::getenv("DOBRIX_HOLD_PORT");
  if (hold_file) {
    std::snprintf(held_file, sizeof held_file, "%s.held", hold_file);
    std::snprintf(released_file, sizeof released_file, "%s.released", hold_file);
  }
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int jack_port_connected(const jack_port_t* port) {
  looking_port.store(port);
  looking_thread.store(pthread_self());
  armed.store(true);
  return real_connected ? real_connected(port) : 0;
}

extern "C" __attribute__((visibility("default"))) int jack_port_flags(const jack_port_t* port) {
  const int flags = real_flags ? real_flags(port) : 0;
  if (hold_file && hold_port && real_name && armed.load() &&
      pthread_equal(looking_thread.load(), pthread_self())) {
    const char* name = real_name(port);
    if (name && std::strcmp(name, hold_port) == 0) {
      armed.store(false);
      hold(port);
    }
  }
  return flags;
}
