#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "framework/standalone/exit_process.h"
#include "instrument/core/support_dir.h"
#include "instrument/plugin/program/program.h"

// The program for tests that start it as a user would. Its support folder lives under
// DOBRIX_E2E_HOME, since the program prefers the account's home folder to HOME; the product
// itself never reads that variable. Without it the program does not run, so that a test never
// touches the account's own settings.
int main(int argc, char** argv) {
  const char* home = std::getenv("DOBRIX_E2E_HOME");
  if (!home || !std::filesystem::path(home).is_absolute()) {
    std::fprintf(stderr, "dobrix_e2e: DOBRIX_E2E_HOME must name an absolute folder\n");
    dobrix::varne_standalone::exit_process(2);
  }
  dobrix::set_home_override_for_tests(std::filesystem::path(home));
  dobrix::varne_standalone::exit_process(dobrix::main(argc, argv));
}
