#include "framework/standalone/end_on_signal.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <iostream>

#include "framework/standalone/closing_at_exit.h"

namespace dobrix::varne_standalone {

namespace {

constexpr int kEndingSignals[] = {SIGINT, SIGTERM};

int g_heard[2] = {-1, -1};  // the pipe the handler writes the signal's number to

// Any thread may run it: only a write, which is safe in a handler.
void on_signal(int signal) {
  const int saved = errno;
  const auto byte = static_cast<unsigned char>(signal);
  (void)!write(g_heard[1], &byte, 1);
  errno = saved;
}

[[noreturn]] void end_by(int signal) {
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  ::signal(signal, SIG_DFL);
  raise(signal);
  _exit(128 + signal);
}

}  // namespace

void end_on_signal() {
  if (pipe2(g_heard, O_CLOEXEC) != 0) {
    for (;;) pause();  // the signals keep their default action
  }
  for (const int signal : kEndingSignals) {
    struct sigaction old {};
    if (sigaction(signal, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = &on_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(signal, &action, nullptr);
  }
  unsigned char byte = 0;
  while (read(g_heard[0], &byte, 1) != 1) {
  }
  for (const int signal : kEndingSignals) {
    struct sigaction old {};
    if (sigaction(signal, nullptr, &old) == 0 && old.sa_handler == &on_signal) {
      ::signal(signal, SIG_DFL);
    }
  }
  closing_at_exit::run_all();
  end_by(byte);
}

}  // namespace dobrix::varne_standalone
