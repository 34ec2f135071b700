#include "framework/standalone/state.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <string>
#include <variant>
#include <vector>

#include "framework/core/restore_plugin.h"
#include "framework/standalone/verbose.h"

namespace dobrix::varne_standalone::state {

namespace {

// The whole file, or the system's reason why not.
bool read_all(const std::filesystem::path& path, std::vector<std::uint8_t>& bytes,
              std::string& error) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  std::uint8_t buffer[65536];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) {
      bytes.insert(bytes.end(), buffer, buffer + n);
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      error = std::strerror(errno);
      close(fd);
      return false;
    }
  }
  close(fd);
  return true;
}

}  // namespace

void load_into(varne::PluginRuntime& runtime, const std::filesystem::path& path) {
  std::vector<std::uint8_t> bytes;
  std::string error;
  if (!read_all(path, bytes, error)) {
    std::cerr << "failed to read state " << path.string() << ": " << error << '\n';
    return;
  }
  const std::string_view name = runtime.info().name;
  const varne::RestoreResult result = varne::restore_plugin(runtime, bytes);
  if (!result) {
    if (cli::is_verbose()) std::cerr << "loaded state from " << path.string() << '\n';
    return;
  }
  if (const auto* rejected = std::get_if<varne::RestoreError::LoadState>(&result->kind)) {
    std::cerr << path.string() << " parsed but " << name
              << "'s load_state rejected the extra bytes: " << rejected->error.display() << '\n';
    return;
  }
  std::cerr << path.string() << " doesn't look like a state file for " << name
            << " (wrong magic / version / plugin ID)\n";
}

}  // namespace dobrix::varne_standalone::state
