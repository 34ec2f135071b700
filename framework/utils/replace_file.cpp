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
std::atomic<bool> g_no_rename_nor_link{false};
std::atomic<int> g_folder_open_fault{0};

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

// Fills the file this process just created as `fd` at `name`, gives it its mode, flushes it to
// the disk and closes it; on failure the file is removed again.
std::error_code fill_new_file(int fd, const std::filesystem::path& name,
                              std::span<const std::uint8_t> bytes, mode_t bits) {
  std::error_code error = write_all(fd, bytes);
  if (!error && ::fchmod(fd, bits) != 0) error = last_error();
  if (!error && ::fsync(fd) != 0) error = last_error();
  if (::close(fd) != 0 && !error) error = last_error();
  if (error) ::unlink(name.c_str());
  return error;
}

// Writes the bytes to a new temporary file beside `path`, with its mode and flushed to the disk;
// `temporary` names it. On failure nothing is left.
std::error_code write_temporary(const std::filesystem::path& path,
                                std::span<const std::uint8_t> bytes, mode_t bits,
                                std::filesystem::path& temporary) {
  int fd = create_temporary(path, temporary);
  if (fd < 0) return last_error();
  return fill_new_file(fd, temporary, bytes, bits);
}

// Writes the bytes straight to `path`, which no file may have: the exclusive open never
// replaces one, nor follows a link. On failure the new file is removed again.
std::error_code write_exclusive(const std::filesystem::path& path,
                                std::span<const std::uint8_t> bytes, mode_t bits) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return last_error();
  return fill_new_file(fd, path, bytes, bits);
}

int renameat2_noreplace(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (g_no_rename_nor_link.load(std::memory_order_relaxed)) {
    errno = EINVAL;
    return -1;
  }
  return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
}

int hard_link(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (g_no_rename_nor_link.load(std::memory_order_relaxed)) {
    errno = EPERM;
    return -1;
  }
  return ::link(from.c_str(), to.c_str());
}

// The answers of `link` on a file system that has neither the no-replace rename nor hard links
// (FUSE mounts of FAT media, phones and network shares).
bool cannot_link(int error) {
  // EOPNOTSUPP is ENOTSUP as well.
  return error == EINVAL || error == ENOSYS || error == EPERM || error == EOPNOTSUPP ||
         error == EMLINK || error == EXDEV;
}

// Renames `from` to `to` only while no file has the name `to`. `unsupported` tells that the file
// system offers no way to do that.
std::error_code move_unless_taken(const std::filesystem::path& from,
                                  const std::filesystem::path& to, bool& unsupported) {
  unsupported = false;
  if (renameat2_noreplace(from, to) == 0) return {};
  if (errno != EINVAL && errno != ENOSYS) return last_error();
  // A file system without that rename: a hard link fails as well when the name is taken.
  if (hard_link(from, to) != 0) {
    unsupported = cannot_link(errno);
    return last_error();
  }
  if (::unlink(from.c_str()) != 0) {
    std::error_code error = last_error();
    ::unlink(to.c_str());
    return error;
  }
  return {};
}

}  // namespace

std::error_code rename_unless_taken(const std::filesystem::path& from,
                                    const std::filesystem::path& to) {
  bool unsupported = false;
  return move_unless_taken(from, to, unsupported);
}

std::error_code sync_folder(const std::filesystem::path& folder) {
  tell("sync", folder);
  const int refused = g_folder_open_fault.load(std::memory_order_relaxed);
  int fd = refused ? -1 : ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (refused) errno = refused;
  // A folder that may be written but not read cannot be opened for the flush: its entries
  // reach the disk with the file system's own writeback, and the write itself was done.
  if (fd < 0) return errno == EACCES || errno == EPERM ? std::error_code() : last_error();
  std::error_code error;
  // A file system that has nothing to flush for folders, or cannot.
  if (::fsync(fd) != 0 && errno != EINVAL && errno != EOPNOTSUPP)
    error = last_error();
  ::close(fd);
  return error;
}

namespace {

// Ends a write whose file has just taken its name: the file stays whatever the flush gives.
WriteResult in_place(const std::filesystem::path& path, FolderSync sync) {
  if (sync == FolderSync::none) return {};
  if (std::error_code error = sync_folder(folder_of(path))) return WriteResult::unflushed(error);
  return {};
}

}  // namespace

WriteResult replace_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                         FileMode mode, FolderSync sync) {
  mode_t bits = mode.bits;
  if (!mode.always) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) bits = st.st_mode & 07777;
  }
  std::filesystem::path temporary;
  if (std::error_code error = write_temporary(path, bytes, bits, temporary)) {
    return WriteResult::failed(error);
  }
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    std::error_code error = last_error();
    ::unlink(temporary.c_str());
    return WriteResult::failed(error);
  }
  tell("rename", path);
  return in_place(path, sync);
}

WriteResult create_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                        mode_t bits, FolderSync sync) {
  std::filesystem::path temporary;
  if (std::error_code error = write_temporary(path, bytes, bits, temporary)) {
    return WriteResult::failed(error);
  }
  bool unsupported = false;
  if (std::error_code error = move_unless_taken(temporary, path, unsupported)) {
    ::unlink(temporary.c_str());
    if (!unsupported) return WriteResult::failed(error);
    // No way to put a whole file in place without replacing: the file is written under its
    // name, which the exclusive open takes only while no other file has it.
    if ((error = write_exclusive(path, bytes, bits))) return WriteResult::failed(error);
  }
  tell("create", path);
  return in_place(path, sync);
}

void set_replace_file_fault_for_tests(std::optional<std::size_t> bytes) {
  g_fault_after.store(bytes.value_or(kNoFault), std::memory_order_relaxed);
}

void set_no_rename_nor_link_for_tests(bool none) {
  g_no_rename_nor_link.store(none, std::memory_order_relaxed);
}

void set_folder_open_fault_for_tests(std::optional<int> error) {
  g_folder_open_fault.store(error.value_or(0), std::memory_order_relaxed);
}

void set_file_events_for_tests(FileEventsForTests events) {
  g_events.store(events, std::memory_order_relaxed);
}

}  // namespace varne
