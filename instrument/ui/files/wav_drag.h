#pragma once

#include <cstdint>
#include <filesystem>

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

// The watch under its own lock: the editor and any number of glance threads hold a handle on it
// (std::shared_ptr).
struct WavDrag {
  varne::PoisonMutex<DragWatch> watch;
};

}  // namespace dobrix
