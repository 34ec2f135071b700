#include "instrument/core/support_dir.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <vector>

namespace dobrix {

namespace {

std::mutex g_override_mutex;
std::optional<std::filesystem::path> g_home_override;

std::optional<std::string> account_home() {
  long hint = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buf(hint > 0 ? std::size_t(hint) : 16384);
  passwd entry{};
  passwd* result = nullptr;
  if (getpwuid_r(getuid(), &entry, buf.data(), buf.size(), &result) != 0 || !result ||
      !result->pw_dir) {
    return std::nullopt;
  }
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
    std::lock_guard lock(g_override_mutex);
    if (g_home_override) return support_dir_from(g_home_override->string(), std::nullopt);
  }
  return support_dir_from(account_home(), env_home());
}

void set_home_override_for_tests(std::optional<std::filesystem::path> home) {
  std::lock_guard lock(g_override_mutex);
  g_home_override = std::move(home);
}

}  // namespace dobrix
