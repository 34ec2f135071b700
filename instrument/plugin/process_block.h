#pragma once

// One chunk of the instrument on the audio thread: the private kit brought in line with the shared
// kit and the host parameters, the editor's key presses, tempo and glides into the engine, then the
// chunk's events walked in offset order while rendering up to each one, and last the parameters the
// block moved itself reported back to the host.
//
// Nothing here allocates, blocks or does I/O in a steady block. The exceptions: a moved shared
// generation copies the kit under its read lock and publishes the note names; a program change
// replaces the shared kit under its write lock; a controller-triggered glide waits for its mailbox.
// Nothing here frees either: a replaced catalog and the samples of replaced kits go to the
// hand-over, and a step that finds it without room waits for a later block.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <variant>

#include "framework/core/audio_buffer.h"
#include "framework/core/event.h"
#include "framework/core/event_list.h"
#include "framework/core/process_context.h"
#include "instrument/core/engine.h"
#include "instrument/core/glide.h"
#include "instrument/plugin/bank.h"
#include "instrument/plugin/channel_filter.h"
#include "instrument/plugin/dsp.h"
#include "instrument/plugin/load_kit.h"
#include "instrument/plugin/macro_entries.h"
#include "instrument/plugin/midi_address.h"
#include "instrument/plugin/output_copy.h"
#include "instrument/plugin/retire_samples.h"
#include "instrument/ui/library/kit_cache.h"
#include "instrument/ui/param/move_tolerance.h"
#include "instrument/ui/param/plain_value.h"

namespace dobrix {

// Kit tempos outside this range leave the engine's previous kit tempo in force.
inline constexpr int32_t kKitTempoMin = 20;
inline constexpr int32_t kKitTempoMax = 400;

template <class EngineT>
void rebuild_seen_values(BasicDsp<EngineT>& dsp, const DobrixParams& params) {
  dsp.seen_values.resize(params.entries.size());
  for (std::size_t i = 0; i < params.entries.size(); ++i) {
    dsp.seen_values[i] = params.entries[i].param.plain();
  }
}

// Every host parameter into the audio copy, so that the host's values win over the kit's.
template <class EngineT>
void write_every_param(BasicDsp<EngineT>& dsp, const DobrixParams& params) {
  for (const auto& e : params.entries) write_plain(dsp.kit, e.key, e.param.plain());
  dsp.kit.clamp();
  rebuild_seen_values(dsp, params);
}

// The audio copy follows the shared kit when its generation moved, and the host parameters. In an
// ordinary block only values that moved beyond their kind's tolerance since the last block are
// written, so a host ramp slower than that never reaches the kit; after a new kit or a restored
// state every parameter is written, so the host's values win over the kit's.
template <class EngineT>
void sync_kit(BasicDsp<EngineT>& dsp, DobrixParams& params) {
  const uint64_t generation = dsp.shared.generation();
  // The audio copy's samples may be the last references to them: a new kit waits until the
  // hand-over can take them all.
  if (generation != dsp.kit_generation && dsp.retired->room() < sample_count(dsp.kit)) return;
  const bool restored = dsp.shared.take_restored();
  const auto& entries = params.entries;
  if (generation == dsp.kit_generation && !restored) {
    if (dsp.seen_values.size() != entries.size()) {
      rebuild_seen_values(dsp, params);
      return;
    }
    bool wrote = false;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const double v = entries[i].param.plain();
      if (std::fabs(v - dsp.seen_values[i]) > move_tolerance(entries[i].key.kind())) {
        write_plain(dsp.kit, entries[i].key, v);
        wrote = true;
      }
      dsp.seen_values[i] = v;
    }
    if (wrote) dsp.kit.clamp();
    return;
  }
  if (generation != dsp.kit_generation) {
    retire_samples(dsp.kit, *dsp.retired);
    dsp.kit = dsp.shared.read();
    dsp.kit_generation = generation;
    params.note_names.publish(dsp.kit);
    apply_kit_channel(dsp.kit.midi_channel);
  }
  write_every_param(dsp, params);
}

// A rebuilt catalog replaces the audio thread's reference only when it is another one; the old
// one, which may hold the last references to every kit and sample in it, goes to the hand-over.
// Without room the catalog is not even looked at: the copy taken to compare could be the last
// reference once the editor rebuilds again.
template <class EngineT>
void adopt_catalog(BasicDsp<EngineT>& dsp) {
  if (dsp.retired->room() == 0) return;
  std::optional<std::shared_ptr<const Catalog>> fresh = kits::try_catalog();
  if (!fresh || !*fresh || *fresh == dsp.catalog) return;
  std::swap(dsp.catalog, *fresh);
  dsp.retired->give(std::move(*fresh));
}

// Renders from `pos` up to `target` in pieces no longer than the scratch buffers.
template <class EngineT>
void render_span(BasicDsp<EngineT>& dsp, const varne::AudioBuffer& buffer, std::size_t& pos,
                 std::size_t target) {
  while (pos < target) {
    const std::size_t n = std::min(target - pos, kScratchFrames);
    dsp.engine.render(dsp.kit, std::span<float>(dsp.left), std::span<float>(dsp.right), n);
    copy_to_output(buffer.outputs, buffer.offset + pos, dsp.left.data(), dsp.right.data(), n);
    pos += n;
  }
}

// A macro moved by a controller takes the value in the kit and in its host parameter, and the
// host hears of it at the controller's frame.
inline void report_macro(DobrixParams& params, varne::EventList& out, std::size_t entry,
                         uint32_t offset, uint8_t v) {
  if (entry == MacroEntries::kNone) return;
  auto& e = params.entries[entry];
  e.param.set_plain(double(v));
  out.push(varne::Event{varne::ParamChange{e.key.id(), double(v)}, offset, 0});
}

// Controller c (1..127) with value v on a channel: engine, MIDI learn, mapped macros, and for a
// value above 0 the snapshot recalls and zero-alls mapped to it.
template <class EngineT>
void control_change(BasicDsp<EngineT>& dsp, DobrixParams& params, const MacroEntries& macros,
                    varne::EventList& out, uint32_t offset, uint8_t channel, uint8_t c, uint8_t v) {
  Patch& kit = dsp.kit;
  dsp.engine.cc_channel(kit, channel, c, float(v) / 127.0f);
  params.viz.note_cc(c);
  for (std::size_t i = 0; i < kKitMacros; ++i) {
    if (kit.macros[i].cc != c) continue;
    kit.macros[i].value = v;
    report_macro(params, out, macros.kit[i], offset, v);
  }
  for (std::size_t s = 0; s < kSounds; ++s) {
    for (std::size_t m = 0; m < kSoundMacros; ++m) {
      if (kit.sounds[s].macros[m].cc != c) continue;
      kit.sounds[s].macros[m].value = v;
      report_macro(params, out, macros.sound[s][m], offset, v);
    }
  }
  if (v == 0) return;

  const double kit_beats = glide_beats(kit.macro_glide);
  for (std::size_t k = 0; k < kSnapshots; ++k) {
    if (kit.macro_snap_cc[k] == c && kit.macro_snaps[k]) {
      params.glides.post_global(KitGlideOrder{*kit.macro_snaps[k], kit_beats});
    }
  }
  for (std::size_t s = 0; s < kSounds; ++s) {
    const Sound& sound = kit.sounds[s];
    const double beats = glide_beats(sound.macro_glide);
    for (std::size_t k = 0; k < kSnapshots; ++k) {
      if (sound.macro_snap_cc[k] == c && sound.macro_snaps[k]) {
        params.glides.post_sound(s, SoundGlideOrder{*sound.macro_snaps[k], beats});
      }
    }
    if (sound.macro_zero_cc == c) params.glides.post_sound(s, SoundGlideOrder{{}, beats});
  }
  if (kit.macro_zero_cc == c) params.glides.post_global(KitGlideOrder{{}, kit_beats});
}

template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

// Applies one event that passed the channel filter; kinds the instrument does not play are
// ignored.
template <class EngineT>
void apply_event(BasicDsp<EngineT>& dsp, DobrixParams& params, const MacroEntries& macros,
                 varne::EventList& out, const varne::Event& event) {
  EngineT& engine = dsp.engine;
  const Patch& kit = dsp.kit;
  const uint32_t offset = event.sample_offset;
  constexpr double kUnit32 = 0x1p-32;
  std::visit(Overloaded{
                 [&](const varne::NoteOn& e) {
                   if (e.velocity == 0) {
                     engine.note_off_channel(kit, e.channel, e.note);
                   } else {
                     engine.note_on_channel(kit, e.channel, e.note, float(e.velocity) / 127.0f);
                   }
                 },
                 [&](const varne::NoteOff& e) { engine.note_off_channel(kit, e.channel, e.note); },
                 [&](const varne::PolyPressure& e) {
                   engine.poly_aftertouch(kit, e.note, float(e.pressure) / 127.0f);
                 },
                 [&](const varne::ChannelPressure& e) {
                   engine.channel_pressure(kit, e.channel, float(e.pressure) / 127.0f);
                 },
                 [&](const varne::ControlChange& e) {
                   if (e.controller == 0) {
                     dsp.midi_bank = e.value;
                   } else {
                     control_change(dsp, params, macros, out, offset, e.channel, e.controller,
                                    e.value);
                   }
                 },
                 [&](const varne::PitchBend& e) {
                   engine.pitch_bend((float(e.value) - 8192.0f) / 8192.0f);
                 },
                 [&](const varne::ProgramChange& e) {
                   load_kit(dsp, params, out, offset, dsp.midi_bank, e.program);
                 },
                 [&](const varne::PolyPressure2& e) {
                   engine.poly_aftertouch(kit, e.note, float(double(e.value) * kUnit32));
                 },
                 [&](const varne::ControlChange2& e) {
                   if (e.controller == 0) dsp.midi_bank = uint8_t(e.value >> 25);
                 },
                 [&](const varne::ChannelPressure2& e) {
                   engine.channel_pressure(kit, e.channel, float(double(e.value) * kUnit32));
                 },
                 [&](const varne::ProgramChange2& e) {
                   if (e.bank_valid) dsp.midi_bank = e.bank_msb;
                   load_kit(dsp, params, out, offset, dsp.midi_bank, e.program);
                 },
                 [](const auto&) {},
             },
             event.body);
}

// Macros moved by glides, controllers or the kit sync are reported to the host at frame 0 when
// they moved beyond the tolerance.
template <class EngineT>
void write_back_macros(BasicDsp<EngineT>& dsp, DobrixParams& params, const MacroEntries& macros,
                       varne::EventList& out) {
  for (std::size_t j = 0; j < macros.count; ++j) {
    const std::size_t i = macros.in_host_order[j];
    auto& e = params.entries[i];
    const double v = double(macro_value(dsp.kit, e.key));
    if (std::fabs(e.param.plain() - v) > move_tolerance(e.key.kind())) {
      e.param.set_plain(v);
      out.push(varne::Event{varne::ParamChange{e.key.id(), v}, 0, 0});
    }
    if (i < dsp.seen_values.size()) dsp.seen_values[i] = v;
  }
}

template <class EngineT>
void process_block(BasicDsp<EngineT>& dsp, DobrixParams& params, const MacroEntries& macros,
                   const varne::AudioBuffer& buffer, const varne::EventList& events,
                   varne::ProcessContext& context) {
  const auto started = std::chrono::steady_clock::now();
  EngineT& engine = dsp.engine;

  sync_kit(dsp, params);
  if (dsp.kit_generation != dsp.counted_generation) {
    dsp.kit_changes += 1;
    dsp.counted_generation = dsp.kit_generation;
  }
  adopt_catalog(dsp);
  if (const std::optional<PendingProgram> pending = dsp.pending_program) {
    load_kit(dsp, params, context.output_events, 0, pending->bank, pending->program);
  }

  Viz& viz = params.viz;
  engine.set_shown(viz.shown_fresh());
  while (std::optional<KeyEvent> key = viz.pop_key()) {
    const uint8_t channel = uint8_t(key->channel | Engine::kKeyboardBit);
    if (key->press) {
      engine.note_on_channel(dsp.kit, channel, key->note, float(key->velocity) / 127.0f);
    } else {
      engine.note_off_channel(dsp.kit, channel, key->note);
    }
  }
  if (!viz.editor_fresh()) engine.release_keyboard(dsp.kit);

  const varne::TransportInfo& transport = context.transport;
  engine.set_clock_override(dsp.kit.clock_override);
  if (dsp.kit.clock_bpm >= kKitTempoMin && dsp.kit.clock_bpm <= kKitTempoMax) {
    engine.set_kit_tempo(float(dsp.kit.clock_bpm));
  }
  engine.set_host_beats(transport.position_beats);
  // A tempo beyond the float range would round to infinity; converting it is undefined.
  if (std::fabs(transport.tempo) <= double(std::numeric_limits<float>::max())) {
    const float host_tempo = float(transport.tempo);
    if (host_tempo > 1.0f) engine.set_host_tempo(host_tempo);
  }
  engine.set_host_playing(transport.playing);

  engine.set_sample_rate(float(context.sample_rate));

  engine.take_macro_glides(params.glides, dsp.kit);
  engine.advance_macro_glides(dsp.kit);

  const bool offline = context.mode == varne::ProcessMode::Offline;
  if (offline != dsp.offline) {
    engine.silence_all();
    dsp.offline = offline;
  }

  const std::size_t frames = buffer.num_samples;
  if (frames > 0) {
    std::size_t pos = 0;
    for (const varne::Event& event : events.events) {
      if (event.sample_offset > pos) {
        render_span(dsp, buffer, pos, std::min<std::size_t>(event.sample_offset, frames));
      }
      if (pos >= frames) break;
      if (!within_midi_range(event.body)) continue;
      const uint8_t only = dsp.kit.midi_channel;
      if (only >= 1 && only <= 16) {
        const std::optional<uint8_t> channel = filtered_channel(event.body);
        if (channel && *channel != only - 1) continue;
      }
      apply_event(dsp, params, macros, context.output_events, event);
    }
    render_span(dsp, buffer, pos, frames);
  }

  write_back_macros(dsp, params, macros, context.output_events);
  engine.publish(viz, dsp.kit);
  dsp.retired->request_drain();

  const double seconds = double(frames) / double(std::max(float(context.sample_rate), 1.0f));
  if (seconds > 0.0) {
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - started;
    viz.set_cpu(float(elapsed.count() / seconds));
  }
}

}  // namespace dobrix
