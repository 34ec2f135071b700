#pragma once

// The plug-in logic's state record: what the audio thread keeps between blocks.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "framework/utils/handover.h"
#include "instrument/core/patch.h"
#include "instrument/core/shared_patch.h"
#include "instrument/ui/library/kit_catalog.h"

namespace dobrix {

// Frames one engine render call covers at most.
inline constexpr std::size_t kScratchFrames = 8192;
inline constexpr float kStartRate = 48000.0f;
// Hand-over slots of one instance: room for the samples of several kits and a catalog, so that
// the ring fills only when its draining falls far behind.
inline constexpr std::size_t kRetiredSlots = 512;

// A program change that waits for room in the hand-over.
struct PendingProgram {
  uint8_t bank = 0;
  uint8_t program = 0;
};

template <class EngineT>
struct BasicDsp {
  explicit BasicDsp(float rate) : engine(rate), retired(varne::Handover::create(kRetiredSlots)) {}

  EngineT engine;
  std::vector<double> seen_values;  // per parameter in host order, as processing last saw it
  std::vector<float> left;
  std::vector<float> right;
  Patch kit;  // the audio thread's own copy
  SharedPatch shared;
  std::shared_ptr<const Catalog> catalog;
  // What the audio thread drops (old catalogs, the samples of replaced kits) waits here to be
  // freed on another thread.
  std::shared_ptr<varne::Handover> retired;
  std::optional<PendingProgram> pending_program;
  uint64_t kit_generation = 0;  // the shared generation `kit` stands for
  uint64_t kit_changes = 0;     // moves whenever the audio copy adopts a new kit
  uint64_t counted_generation = 0;
  bool offline = false;
  uint8_t midi_bank = 0;
};

}  // namespace dobrix
