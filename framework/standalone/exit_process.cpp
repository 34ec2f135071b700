#include "framework/standalone/exit_process.h"

#include <unistd.h>

#include <cstdio>
#include <iostream>

#include "framework/standalone/closing_at_exit.h"

namespace dobrix::varne_standalone {

void exit_process(int status) {
  closing_at_exit::run_all();
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  _exit(status);
}

}  // namespace dobrix::varne_standalone
