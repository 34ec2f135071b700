/*
 * Replaces a file through a temporary one beside it, keeping the first error met while still
 * closing and cleaning up.
 */
#include "instrument/ui/library/settings_write.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace dobrix {

namespace {

std::error_code last_error() { return {errno, std::generic_category()}; }

bool write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    // One call may take only part of the text; the rest goes round again, and an interrupted call
    // is repeated.
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    text.remove_prefix(std::size_t(n));
  }
  return true;
}

}  // namespace

std::error_code write_settings_file(const std::filesystem::path& path, std::string_view text) {
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  if (ec) return ec;
  std::string temp = path.string() + ".XXXXXX";
  // mkostemp creates the file with mode 0600, so it never holds the text with wider rights.
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return last_error();
  const bool written = write_all(fd, text) && ::fsync(fd) == 0;
  // Saved before close can change errno. An error here also stops the rename, so text that was not
  // fully written and synced never replaces the old file.
  if (!written) ec = last_error();
  if (::close(fd) != 0 && !ec) ec = last_error();
  if (!ec && ::rename(temp.c_str(), path.c_str()) != 0) ec = last_error();
  if (ec) ::unlink(temp.c_str());
  return ec;
}

}  // namespace dobrix
