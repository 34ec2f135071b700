#include "framework/standalone/end_on_signal.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <thread>

#include "framework/standalone/closing_at_exit.h"
#include "framework/standalone/exit_process.h"
#include "framework/standalone/spawn_named.h"
#include "framework/standalone/thread_names.h"

namespace dobrix::varne_standalone {

namespace {

constexpr int kEndingSignals[] = {SIGINT, SIGTERM};

int g_heard[2] = {-1, -1};    // the pipe the handler writes the signal's number to
std::atomic<int> g_first{0};  // the first ending signal heard
static_assert(std::atomic<int>::is_always_lock_free, "set in a signal handler");

// Any thread may run it, the audio thread too: only a write, which is safe in a handler. The
// first signal hands the end to the closing thread; one after it ends the process at once.
void on_signal(int signal) {
  const int saved = errno;
  int none = 0;
  if (!g_first.compare_exchange_strong(none, signal)) {
    ::signal(signal, SIG_DFL);
    raise(signal);
  }
  const auto byte = static_cast<unsigned char>(signal);
  (void)!write(g_heard[1], &byte, 1);
  errno = saved;
}

// The closing thread: waits for the first signal, closes the clients, ends the process by it.
[[noreturn]] void close_at_the_signal() {
  unsigned char byte = 0;
  while (read(g_heard[0], &byte, 1) != 1) {
  }
  closing_at_exit::run_all();
  end_by_signal(byte);
}

void listen() {
  if (pipe2(g_heard, O_CLOEXEC) != 0) return;
  Fallible<std::thread> thread =
      try_spawn_named(std::string(kSignalThreadName), [] { close_at_the_signal(); });
  if (!thread) return;
  std::move(thread).value().detach();
  for (const int signal : kEndingSignals) {
    struct sigaction old {};
    if (sigaction(signal, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = &on_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(signal, &action, nullptr);
  }
}

}  // namespace

void ignore_broken_pipes() { signal(SIGPIPE, SIG_IGN); }

void end_on_signals() {
  static std::once_flag once;
  std::call_once(once, listen);
}

int heard_signal() { return g_first.load(); }

void sleep_until_the_end() {
  for (;;) pause();
}

}  // namespace dobrix::varne_standalone
