#pragma once

// A MIDI program change switches the whole kit to the catalog's kit at (bank, program). Runs on
// the audio thread: the catalog is read through the logic's own reference, the only wait is the
// shared kit's write lock, and the samples of the two kits it replaces go to the hand-over.

#include <cmath>
#include <cstdint>

#include "framework/core/event.h"
#include "framework/core/event_list.h"
#include "instrument/plugin/bank.h"
#include "instrument/plugin/channel_filter.h"
#include "instrument/plugin/dsp.h"
#include "instrument/plugin/retire_samples.h"
#include "instrument/ui/library/kit_catalog.h"
#include "instrument/ui/param/plain_value.h"

namespace dobrix {

// A bank of 128 or more, or a program past the bank's kits, does nothing. Otherwise the kit is
// installed (pads keep colour and note), replaces the shared kit, and every parameter follows it
// and is reported to the host at `offset`. When the hand-over has no room for the samples of
// both replaced kits, the change waits (the newest one wins) and a later block applies it.
template <class EngineT>
void load_kit(BasicDsp<EngineT>& logic, DobrixParams& params, varne::EventList& out,
              uint32_t offset, uint8_t bank, uint8_t program) {
  if (bank >= logic.catalog->banks.size()) return;
  const auto& kits_of_bank = logic.catalog->banks[bank];
  if (program >= kits_of_bank.size()) return;

  varne::Handover& retired = *logic.retired;
  if (retired.room() < sample_count(logic.kit) + kKitSampleSlots) {
    logic.pending_program = PendingProgram{bank, program};
    return;
  }
  logic.pending_program.reset();

  retire_samples(logic.kit, retired);
  kits::install(logic.kit, kits_of_bank[program]);
  Patch outgoing = logic.kit;
  // The generation this replace installed, never a re-read: a kit replaced right after would
  // otherwise count as adopted and never reach the audio copy.
  const uint64_t generation = logic.shared.swap_in(outgoing);
  retire_samples(outgoing, retired);
  logic.kit_generation = generation;
  if (generation != logic.counted_generation) {
    logic.kit_changes += 1;
    logic.counted_generation = generation;
  }

  for (ParamKey key : ParamKey::all()) {
    const double v = read_plain(logic.kit, key);
    if (std::isfinite(v)) params.param(key).param.set_plain(v);
    out.push(varne::Event{varne::ParamChange{key.id(), v}, offset, 0});
  }
  for (std::size_t i = 0; i < params.entries.size() && i < logic.seen_values.size(); ++i) {
    logic.seen_values[i] = params.entries[i].param.plain();
  }
  params.note_names.publish(logic.kit);
  apply_kit_channel(logic.kit.midi_channel);
}

}  // namespace dobrix
