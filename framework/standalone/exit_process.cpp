/*
 * Runs the closing work, then leaves by signal or status; both ways flush first, as `_exit` does
 * not.
 */
#include "framework/standalone/exit_process.h"

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>

#include "framework/standalone/closing_at_exit.h"
#include "framework/standalone/end_on_signal.h"

namespace dobrix::varne_standalone {

namespace {

void flush_all() {
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
}

}  // namespace

void exit_process(int status) {
  closing_at_exit::run_all();
  // Asked after the closing, so that a signal heard meanwhile still decides the end.
  if (const int signal = heard_signal()) end_by_signal(signal);
  flush_all();
  _exit(status);
}

void exit_failed_start(const std::string& error) {
  if (!heard_signal()) std::cerr << "Error: " << error << '\n';
  exit_process(1);
}

void end_by_signal(int signal) {
  flush_all();
  ::signal(signal, SIG_DFL);
  raise(signal);
  // Reached only if the raised signal did not end the process.
  _exit(128 + signal);
}

}  // namespace dobrix::varne_standalone
