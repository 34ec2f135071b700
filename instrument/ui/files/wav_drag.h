#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>

#include "framework/utils/poison_mutex.h"

namespace dobrix {

// How far the judgement of a file hovered over the editor has come.
enum class DragPhase : std::uint8_t {
  Idle,      // nothing watched
  Pending,   // the glance at its headers has not answered yet
  Glanced,   // a usable WAV of `seconds`
  Unusable,  // not a WAV the editor can load
};

// What the editor and the glance threads share about the hovered file. Every new watch and every
// clear moves `generation`, so a glance answers only while its own watch lasts.
struct DragWatch {
  std::filesystem::path path;  // empty when nothing is watched
  DragPhase phase = DragPhase::Idle;
  float seconds = 0.0f;  // meaningful in Glanced
  std::uint64_t generation = 0;
};

// What the watch says about one path.
struct DragReading {
  DragPhase phase = DragPhase::Idle;
  float seconds = 0.0f;
  bool operator==(const DragReading&) const = default;
};

// The watch under its own lock: the editor and any number of glance threads hold a handle on it
// (std::shared_ptr; the glance threads take theirs from the watch, so it must be made shared).
struct WavDrag : std::enable_shared_from_this<WavDrag> {
  varne::PoisonMutex<DragWatch> watch;

  // Starts judging `path` on a "dobrix-wav-peek" thread, unless it is already watched.
  void note(const std::filesystem::path& path);
  // Forgets the watched path; a glance still running then answers nobody.
  void clear();
  // The watched path's phase; any other path is Pending.
  DragReading phase(const std::filesystem::path& path);
};

namespace files {
// Tests: called by every glance thread before it looks at its file (none: nothing).
void set_glance_hook_for_tests(void (*hook)(const std::filesystem::path&));
}  // namespace files

}  // namespace dobrix
