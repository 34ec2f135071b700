#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>
#include <system_error>

namespace varne {

// Which permission bits a replaced file ends up with.
struct FileMode {
  mode_t bits = 0644;
  // True: always `bits` (settings files stay private). False: a file that exists keeps its own
  // bits and only a new file gets `bits`.
  bool always = false;

  static constexpr FileMode keep_or(mode_t bits) { return {bits, false}; }
  static constexpr FileMode exactly(mode_t bits) { return {bits, true}; }
};

// Whether a file put in place is followed by a flush of its folder. Until the folder is flushed,
// a power cut can bring back the old entry although the write was reported done; a caller that
// puts several files into one folder flushes it once, after the last.
enum class FolderSync { after, none };

// What a write of a whole file left on the disk. Once the new file has its name it is the file
// that readers find, and what it names must stay: a flush of its folder failing after that is
// told apart from a failure before, which changed nothing.
struct WriteResult {
  enum class State : std::uint8_t {
    done,       // the new file is in place and its folder flushed
    unflushed,  // the new file is in place; the flush of its folder failed with `error`
    failed,     // nothing changed (an old file stays whole); `error` says why
  };
  State state = State::done;
  std::error_code error;

  static WriteResult failed(std::error_code error) { return {State::failed, error}; }
  static WriteResult unflushed(std::error_code error) { return {State::unflushed, error}; }

  bool done() const { return state == State::done; }
  // The new file took its name, flushed or not.
  bool written() const { return state != State::failed; }
  bool operator==(const WriteResult&) const = default;
};

// Writes `bytes` to a temporary file in the folder of `path`, flushes it to the disk, gives it its
// mode and renames it over `path`, then flushes the folder (unless asked not to). A crash or a
// failed write leaves the old file whole, and a failure removes the temporary file. The temporary
// name starts with "." and ends in ".tmp", so that folder listings by extension never pick it up,
// and is short whatever the target's name. The folder must exist.
WriteResult replace_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                         FileMode mode, FolderSync sync = FolderSync::after);

// The same for a file that must not exist yet: the written file takes the name only while no
// other has it, also one that appears during the write, and then the answer is EEXIST and nothing
// is left behind. A new file has `bits` for its mode. On a file system with neither a no-replace
// rename nor hard links the file is written under its own name, opened only if no file has it;
// a failed write removes it again, and a crash may leave it part-written.
WriteResult create_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                        mode_t bits, FolderSync sync = FolderSync::after);

// Renames `from` to `to` only while no file has the name `to`; EEXIST when one has.
std::error_code rename_unless_taken(const std::filesystem::path& from,
                                    const std::filesystem::path& to);

// Flushes a folder's entries to the disk. A folder that cannot be opened for it (writable but not
// readable) and a file system that cannot flush folders count as done.
std::error_code sync_folder(const std::filesystem::path& folder);

// Tests: every write after `bytes` bytes of a file fails with EIO (none: writes work).
void set_replace_file_fault_for_tests(std::optional<std::size_t> bytes);

// Tests: the file system has neither a no-replace rename (EINVAL) nor hard links (EPERM).
void set_no_rename_nor_link_for_tests(bool none);

// Tests: opening a folder to flush it fails with this error number (none: it opens).
void set_folder_open_fault_for_tests(std::optional<int> error);

// Tests: told of every file put in place ("rename" for a replaced file, "create" for a new one)
// and every folder flushed ("sync"), in order, with the path concerned; null: nobody is told.
using FileEventsForTests = void (*)(std::string_view what, const std::filesystem::path& path);
void set_file_events_for_tests(FileEventsForTests events);

}  // namespace varne
