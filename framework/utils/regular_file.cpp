/*
 * Reads a whole file into memory within a bound. The opened descriptor is checked for kind and
 * size first, then read in a growing buffer until end of file. Failures carry a text and a flag
 * that separates faults of the file from those of the system.
 */
#include "framework/utils/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <new>

namespace varne {

namespace {

// Zero means no fault; other values are errno numbers.
std::atomic<int> g_open_fault{0};

struct Fd {
  int fd;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

FileBytes bad_file(std::string text) { return FileBytes{{}, std::move(text), true}; }

FileBytes system_failure(int code) { return FileBytes{{}, std::strerror(code), false}; }

std::string size_text(std::size_t bytes) {
  // 4194304 gives "4 MiB", while 1000 gives "1000 bytes".
  if (bytes % kMiB == 0) return std::to_string(bytes / kMiB) + " MiB";
  return std::to_string(bytes) + " bytes";
}

}  // namespace

FileBytes read_file_bytes(const std::filesystem::path& path, std::size_t max_bytes) {
  if (const int fault = g_open_fault.load(std::memory_order_relaxed)) return system_failure(fault);
  Fd file{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
  if (file.fd < 0) return system_failure(errno);
  struct stat st {};
  // Asks about the open descriptor, not the path, so the file checked is the file read even if the
  // name is replaced meanwhile.
  if (::fstat(file.fd, &st) != 0) return system_failure(errno);
  // Opening a folder read-only succeeds, so it is caught here.
  if (S_ISDIR(st.st_mode)) return bad_file(std::strerror(EISDIR));
  if (!S_ISREG(st.st_mode)) return bad_file("not a regular file");
  const std::string too_large = "larger than " + size_text(max_bytes);
  if (std::uintmax_t(st.st_size) > max_bytes) return bad_file(too_large);
  FileBytes result;
  try {
    // The size is only a hint, as the file may change while it is read; the spare byte lets the
    // end be seen without growing, and a file that grows past the bound is refused all the same.
    std::vector<uint8_t>& bytes = result.bytes;
    bytes.resize(std::size_t(st.st_size) + 1);
    std::size_t used = 0;
    for (;;) {
      if (used == bytes.size()) {
        if (used > max_bytes) return bad_file(too_large);
        // With a bound of 10 and a reported size of 3, a growing file takes the buffer through 4,
        // 8 and 11 bytes; filling all 11 proves it too large.
        bytes.resize(std::min(bytes.size() * 2, max_bytes + 1));
      }
      ssize_t n = ::read(file.fd, bytes.data() + used, bytes.size() - used);
      if (n < 0) {
        if (errno == EINTR) continue;
        return system_failure(errno);
      }
      if (n == 0) break;
      used += std::size_t(n);
    }
    bytes.resize(used);
  } catch (const std::bad_alloc&) {
    return system_failure(ENOMEM);
  }
  return result;
}

void set_open_fault_for_tests(std::optional<int> error) {
  g_open_fault.store(error.value_or(0), std::memory_order_relaxed);
}

std::optional<std::vector<uint8_t>> read_regular_file(const std::filesystem::path& path,
                                                      std::size_t max_bytes) {
  FileBytes read = read_file_bytes(path, max_bytes);
  if (read.error) return std::nullopt;
  // A member is not moved implicitly on return; without the move the bytes would be copied.
  return std::move(read.bytes);
}

}  // namespace varne
