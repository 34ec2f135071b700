#include "framework/standalone/exit_process.h"

#include <unistd.h>

#include <cstdio>
#include <iostream>

namespace dobrix::varne_standalone {

void exit_process(int status) {
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  _exit(status);
}

}  // namespace dobrix::varne_standalone
