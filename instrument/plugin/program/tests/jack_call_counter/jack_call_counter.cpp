// Counts, for the end-to-end tests, the calls a JACK program makes of jack_port_connected and
// jack_port_connected_to: in each process callback it sets, and elsewhere. Loaded with LD_PRELOAD
// into a program that links libjack; the calls go on to libjack's own functions.
//
// Every 100 ms a thread of the library writes the counts to the file that
// DOBRIX_JACK_CALL_COUNTS names (written aside, then renamed, so that a reader never sees half):
//   callback <i> cycles <n> connected <n> connected_to <n>   one line per process callback set
//   outside connected <n> connected_to <n>                   calls made in no process callback
// A program killed by a signal runs no destructor, so the counts cannot wait for its end.

#include <dlfcn.h>
#include <jack/jack.h>
#include <pthread.h>
#include <signal.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using Connected = int (*)(const jack_port_t*);
using ConnectedTo = int (*)(const jack_port_t*, const char*);
using SetProcess = int (*)(jack_client_t*, JackProcessCallback, void*);

struct Counts {
  std::atomic<std::uint64_t> connected{0};
  std::atomic<std::uint64_t> connected_to{0};
};

// One process callback the program set, called through trampoline() so that the calls made
// inside it are told apart.
struct Callback {
  JackProcessCallback process = nullptr;
  void* arg = nullptr;
  std::atomic<std::uint64_t> cycles{0};
  Counts counts;
};

constexpr std::size_t kMostCallbacks = 64;
Callback callbacks[kMostCallbacks];
std::atomic<std::size_t> used{0};
Counts outside;

// Looked up before main, so that no process thread ever calls dlsym.
Connected real_connected = nullptr;
ConnectedTo real_connected_to = nullptr;
SetProcess real_set_process = nullptr;

// Initial-exec: the library is loaded at start, and its first touch on a process thread must not
// allocate.
__attribute__((tls_model("initial-exec"))) thread_local Callback* running = nullptr;

int trampoline(jack_nframes_t frames, void* arg) {
  auto* callback = static_cast<Callback*>(arg);
  callback->cycles.fetch_add(1, std::memory_order_relaxed);
  Callback* const outer = running;
  running = callback;
  const int result = callback->process(frames, callback->arg);
  running = outer;
  return result;
}

Counts& counts_here() { return running ? running->counts : outside; }

void write_counts(const std::string& path) {
  const std::string aside = path + ".part";
  std::FILE* out = std::fopen(aside.c_str(), "w");
  if (!out) return;
  const std::size_t count = std::min(used.load(), kMostCallbacks);
  for (std::size_t i = 0; i < count; ++i) {
    const Callback& c = callbacks[i];
    std::fprintf(out, "callback %zu cycles %llu connected %llu connected_to %llu\n", i,
                 static_cast<unsigned long long>(c.cycles.load()),
                 static_cast<unsigned long long>(c.counts.connected.load()),
                 static_cast<unsigned long long>(c.counts.connected_to.load()));
  }
  std::fprintf(out, "outside connected %llu connected_to %llu\n",
               static_cast<unsigned long long>(outside.connected.load()),
               static_cast<unsigned long long>(outside.connected_to.load()));
  if (std::fclose(out) == 0) std::rename(aside.c_str(), path.c_str());
}

void* writer(void* arg) {
  const std::string path = static_cast<const char*>(arg);
  const timespec period{0, 100'000'000};
  for (;;) {
    nanosleep(&period, nullptr);
    write_counts(path);
  }
  return nullptr;
}

__attribute__((constructor)) void start_counting() {
  real_connected = reinterpret_cast<Connected>(dlsym(RTLD_NEXT, "jack_port_connected"));
  real_connected_to = reinterpret_cast<ConnectedTo>(dlsym(RTLD_NEXT, "jack_port_connected_to"));
  real_set_process = reinterpret_cast<SetProcess>(dlsym(RTLD_NEXT, "jack_set_process_callback"));
  const char* path = std::getenv("DOBRIX_JACK_CALL_COUNTS");
  if (!path || !*path) return;
  // The program's signals go to its own threads, never to this one.
  sigset_t all, before;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &before);
  pthread_t thread;
  if (pthread_create(&thread, nullptr, &writer, const_cast<char*>(path)) == 0) {
    pthread_detach(thread);
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int jack_port_connected(const jack_port_t* port) {
  counts_here().connected.fetch_add(1, std::memory_order_relaxed);
  return real_connected ? real_connected(port) : -1;
}

__attribute__((visibility("default"))) int jack_port_connected_to(const jack_port_t* port,
                                                                  const char* port_name) {
  counts_here().connected_to.fetch_add(1, std::memory_order_relaxed);
  return real_connected_to ? real_connected_to(port, port_name) : -1;
}

__attribute__((visibility("default"))) int jack_set_process_callback(jack_client_t* client,
                                                                     JackProcessCallback process,
                                                                     void* arg) {
  if (!real_set_process) return -1;
  const std::size_t slot = used.fetch_add(1);
  // Past the table's end a callback goes uncounted: its calls show as outside ones.
  if (slot >= kMostCallbacks || !process) return real_set_process(client, process, arg);
  Callback& callback = callbacks[slot];
  callback.process = process;
  callback.arg = arg;
  return real_set_process(client, &trampoline, &callback);
}

}  // extern "C"
