/*
 * Finds the home folder from the test override while one is active, and from the HOME variable
 * otherwise.
 */
#include "framework/utils/home_dir.h"

#include <cstdlib>
#include <mutex>

namespace varne {

namespace {

struct Override {
  std::mutex mutex;
  bool active = false;
  std::optional<std::string> home;
};

Override& override_cell() {
  // Built on first use, so a call during another file's static initialisation finds it ready.
  static Override cell;
  return cell;
}

std::optional<std::string> home_variable() {
  Override& cell = override_cell();
  {
    std::lock_guard lock(cell.mutex);
    // An active override holding none returns here too and reads as an unset HOME, without falling
    // through to the real environment.
    if (cell.active) return cell.home;
  }
  const char* home = std::getenv("HOME");
  if (!home) return std::nullopt;
  return std::string(home);
}

}  // namespace

std::optional<std::filesystem::path> home_dir() {
  std::optional<std::string> home = home_variable();
  if (!home || home->empty()) return std::nullopt;
  std::filesystem::path path(*home);
  if (!path.is_absolute()) return std::nullopt;
  return path;
}

void set_home_for_tests(std::optional<std::string> home) {
  Override& cell = override_cell();
  std::lock_guard lock(cell.mutex);
  cell.active = true;
  cell.home = std::move(home);
}

void clear_home_for_tests() {
  Override& cell = override_cell();
  std::lock_guard lock(cell.mutex);
  cell.active = false;
  cell.home.reset();
}

}  // namespace varne
