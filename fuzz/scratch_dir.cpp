/*
 * Gives each process a folder of its own, points both home overrides at it, and writes inputs
 * there as files. A target calls scratch_dir() before any reader that looks in the home folder,
 * because the overrides are set only by that first call.
 */
#include "fuzz/scratch_dir.h"

#include <unistd.h>

#include <fstream>
#include <string>
#include <system_error>

#include "framework/utils/home_dir.h"
#include "instrument/core/support_dir.h"

namespace dobrix::fuzz {

namespace {

struct Scratch {
  std::filesystem::path dir;

  Scratch() {
    // The process id keeps fuzz processes running side by side out of each other's files.
    dir = std::filesystem::temp_directory_path() /
          ("dobrix-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    set_home_override_for_tests(dir);
    varne::set_home_for_tests(dir.native());
  }
  ~Scratch() {
    // With an error code a failed removal is ignored rather than thrown out of a destructor.
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

}  // namespace

const std::filesystem::path& scratch_dir() {
  static Scratch scratch;
  return scratch.dir;
}

void write_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  write_file(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

void write_file(const std::filesystem::path& path, std::string_view text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(text.data(), std::streamsize(text.size()));
}

}  // namespace dobrix::fuzz
