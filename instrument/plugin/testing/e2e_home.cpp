/*
 * Points the support folder at the home named by an environment variable; an unset or relative
 * value leaves it alone.
 */
#include "instrument/plugin/testing/e2e_home.h"

#include <cstdlib>
#include <filesystem>

#include "instrument/core/support_dir.h"

namespace dobrix::testing {

bool use_e2e_home() {
  const char* home = std::getenv("DOBRIX_E2E_HOME");
  if (!home || !std::filesystem::path(home).is_absolute()) return false;
  set_home_override_for_tests(std::filesystem::path(home));
  return true;
}

}  // namespace dobrix::testing
