#include <cstdio>
#include <cstdlib>

#include "instrument/plugin/testing/e2e_home.h"

// The test build of the plug-in library: its support folder lies under DOBRIX_E2E_HOME from the
// moment it is loaded, before a host can ask it for anything. Without the variable it ends the
// host's process, so that a test never reaches the account's own settings.
namespace {

const bool kHomeSet = [] {
  if (dobrix::testing::use_e2e_home()) return true;
  std::fprintf(stderr,
               "VarneDobrixAU (test build): DOBRIX_E2E_HOME must name an absolute folder\n");
  std::abort();
}();

}  // namespace
