#include "framework/utils/replace_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <string>

namespace varne {

namespace {

constexpr std::size_t kNoFault = std::size_t(-1);
std::atomic<std::size_t> g_fault_after{kNoFault};
std::atomic<std::uint64_t> g_counter{0};
std::atomic<FileEventsForTests> g_events{nullptr};

void tell(std::string_view what, const std::filesystem::path& path) {
  if (FileEventsForTests events = g_events.load(std::memory_order_relaxed)) events(what, path);
}

std::filesystem::path folder_of(const std::filesystem::path& path) {
  return path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
}

std::error_code last_error() { return {errno, std::generic_category()}; }

std::error_code write_all(int fd, std::span<const std::uint8_t> bytes) {
  const std::size_t fault = g_fault_after.load(std::memory_order_relaxed);
  std::size_t done = 0;
  while (done < bytes.size()) {
    std::size_t chunk = bytes.size() - done;
    if (fault != kNoFault) {
      if (done >= fault) return {EIO, std::generic_category()};
      chunk = std::min(chunk, fault - done);
    }
    ssize_t n = ::write(fd, bytes.data() + done, chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      return last_error();
    }
    done += std::size_t(n);
  }
  return {};
}

// Opens a new temporary file beside `path` that no other writer can have opened.
int create_temporary(const std::filesystem::path& path, std::filesystem::path& temporary) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    // Of one short length whatever the target's name, so that a name near the file system's
    // limit can still be written: "." + process id and counter in hexadecimal + ".tmp".
    char name[32];
    std::snprintf(name, sizeof name, ".%08x%08x.tmp", unsigned(::getpid()),
                  unsigned(g_counter.fetch_add(1)));
    temporary = path.parent_path() / name;
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

// Writes the bytes to a new temporary file beside `path`, with its mode and flushed to the disk;
// `temporary` names it. On failure nothing is left.
std::error_code write_temporary(const std::filesystem::path& path,
                                std::span<const std::uint8_t> bytes, mode_t bits,
                                std::filesystem::path& temporary) {
  int fd = create_temporary(path, temporary);
  if (fd < 0) return last_error();
  std::error_code error = write_all(fd, bytes);
  if (!error && ::fchmod(fd, bits) != 0) error = last_error();
  if (!error && ::fsync(fd) != 0) error = last_error();
  if (::close(fd) != 0 && !error) error = last_error();
  if (error) ::unlink(temporary.c_str());
  return error;
}

}  // namespace

std::error_code rename_unless_taken(const std::filesystem::path& from,
                                    const std::filesystem::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return {};
  if (errno != EINVAL && errno != ENOSYS) return last_error();
  // A file system without that rename: a hard link fails as well when the name is taken.
  if (::link(from.c_str(), to.c_str()) != 0) return last_error();
  if (::unlink(from.c_str()) != 0) {
    std::error_code error = last_error();
    ::unlink(to.c_str());
    return error;
  }
  return {};
}

std::error_code sync_folder(const std::filesystem::path& folder) {
  tell("sync", folder);
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return last_error();
  std::error_code error;
  // EINVAL: a file system that has nothing to flush for folders.
  if (::fsync(fd) != 0 && errno != EINVAL) error = last_error();
  ::close(fd);
  return error;
}

std::error_code replace_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                             FileMode mode, FolderSync sync) {
  mode_t bits = mode.bits;
  if (!mode.always) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) bits = st.st_mode & 07777;
  }
  std::filesystem::path temporary;
  if (std::error_code error = write_temporary(path, bytes, bits, temporary)) return error;
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    std::error_code error = last_error();
    ::unlink(temporary.c_str());
    return error;
  }
  tell("rename", path);
  return sync == FolderSync::after ? sync_folder(folder_of(path)) : std::error_code();
}

std::error_code create_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                            mode_t bits, FolderSync sync) {
  std::filesystem::path temporary;
  if (std::error_code error = write_temporary(path, bytes, bits, temporary)) return error;
  if (std::error_code error = rename_unless_taken(temporary, path)) {
    ::unlink(temporary.c_str());
    return error;
  }
  tell("create", path);
  return sync == FolderSync::after ? sync_folder(folder_of(path)) : std::error_code();
}

void set_replace_file_fault_for_tests(std::optional<std::size_t> bytes) {
  g_fault_after.store(bytes.value_or(kNoFault), std::memory_order_relaxed);
}

void set_file_events_for_tests(FileEventsForTests events) {
  g_events.store(events, std::memory_order_relaxed);
}

}  // namespace varne
