#include <cstdio>

#include "framework/standalone/exit_process.h"
#include "instrument/plugin/program/program.h"
#include "instrument/plugin/testing/e2e_home.h"

// The program for tests that start it as a user would. Without its own home it does not run, so
// that a test never touches the account's own settings.
int main(int argc, char** argv) {
  if (!dobrix::testing::use_e2e_home()) {
    std::fprintf(stderr, "dobrix_e2e: DOBRIX_E2E_HOME must name an absolute folder\n");
    dobrix::varne_standalone::exit_process(2);
  }
  dobrix::varne_standalone::exit_process(dobrix::main(argc, argv));
}
