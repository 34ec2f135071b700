/*
 * Resolves the settings folder from the first usable home: a test override if one is set,
 * otherwise the account database, then HOME. The override and the kept home share one
 * mutex-guarded cell, which the setters write and each lookup reads afresh.
 */
#include "instrument/core/support_dir.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <vector>

namespace dobrix {

namespace {

// Never freed: threads that are never joined (the settings watcher) may still ask for the folder
// while the process exits.
struct HomeOverride {
  std::mutex mutex;
  std::optional<std::filesystem::path> home;
  // What a reset puts back: a kept home outlives the test that set it.
  std::optional<std::filesystem::path> kept;
};

HomeOverride& home_override() {
  static auto* cell = new HomeOverride;
  return *cell;
}

std::optional<std::string> account_home() {
  // sysconf gives -1 when it has no figure, and the buffer then takes 16384 bytes.
  long hint = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buf(hint > 0 ? std::size_t(hint) : 16384);
  passwd entry{};
  passwd* result = nullptr;
  // An unknown user is reported as success with a null result, so both are tested.
  if (getpwuid_r(getuid(), &entry, buf.data(), buf.size(), &result) != 0 || !result ||
      !result->pw_dir) {
    return std::nullopt;
  }
  // Copied because pw_dir points into `buf`, which ends with this call.
  return std::string(result->pw_dir);
}

std::optional<std::string> env_home() {
  const char* home = std::getenv("HOME");
  if (!home) return std::nullopt;
  return std::string(home);
}

bool usable(const std::optional<std::string>& home) {
  return home && !home->empty() && std::filesystem::path(*home).is_absolute();
}

}  // namespace

std::optional<std::filesystem::path> support_dir_from(const std::optional<std::string>& account,
                                                      const std::optional<std::string>& env) {
  const std::optional<std::string>* home = usable(account) ? &account
                                           : usable(env)   ? &env
                                                           : nullptr;
  if (!home) return std::nullopt;
  return std::filesystem::path(**home) / "Library" / "Application Support" / "dobrix";
}

std::optional<std::filesystem::path> support_dir() {
  {
    HomeOverride& cell = home_override();
    std::lock_guard lock(cell.mutex);
    // Passed as the account with no second choice, so an empty or relative override gives none
    // instead of falling back to HOME.
    if (cell.home) return support_dir_from(cell.home->string(), std::nullopt);
  }
  return support_dir_from(account_home(), env_home());
}

void set_home_override_for_tests(std::optional<std::filesystem::path> home) {
  HomeOverride& cell = home_override();
  std::lock_guard lock(cell.mutex);
  cell.home = home ? std::move(home) : cell.kept;
}

void keep_home_override_for_tests(std::filesystem::path home) {
  HomeOverride& cell = home_override();
  std::lock_guard lock(cell.mutex);
  // Copied first, since the next line moves `home` away.
  cell.kept = home;
  cell.home = std::move(home);
}

}  // namespace dobrix
