/*
 * Builds a fixed list of timed engine events together with the kit they play on, then renders that
 * list through an engine. The builder appends gestures out of order and sorts them by frame; the
 * player walks the sorted list once, applying events that are due and rendering up to the next
 * one. Because every event falls on a block boundary, its frame stays the same whatever block size
 * is asked for.
 */
#pragma once

// A ten-second performance for render tests: normal notes, strike trains with channel, key and
// MPE pressure ramps, reversed notes, controller sweeps and pitch bend, played at fixed frames
// into blocks of any size.

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "instrument/core/engine.h"
#include "instrument/core/tests/engine_test_util.h"

namespace dobrix::test {

struct ScriptEvent {
  enum Kind : uint8_t { On, Off, Poly, Chan, Cc, Bend };
  std::size_t frame;
  Kind kind;
  uint8_t channel = 0;
  uint8_t note = 0;  // the note, or the controller number
  float value = 0.0f;
};

struct RenderScript {
  Patch kit;
  std::size_t frames = 0;
  std::vector<ScriptEvent> events;  // in frame order
};

// Poly pressure is passed on without its channel, and bend without channel or kit, so those fields
// of the event have no effect here.
inline void apply(Engine& e, const Patch& kit, const ScriptEvent& ev) {
  switch (ev.kind) {
    case ScriptEvent::On:
      e.note_on_channel(kit, ev.channel, ev.note, ev.value);
      break;
    case ScriptEvent::Off:
      e.note_off_channel(kit, ev.channel, ev.note);
      break;
    case ScriptEvent::Poly:
      e.poly_aftertouch(kit, ev.note, ev.value);
      break;
    case ScriptEvent::Chan:
      e.channel_pressure(kit, ev.channel, ev.value);
      break;
    case ScriptEvent::Cc:
      e.cc_channel(kit, ev.channel, ev.note, ev.value);
      break;
    case ScriptEvent::Bend:
      e.pitch_bend(ev.value);
      break;
  }
}

inline RenderScript ten_second_script() {
  RenderScript sc;
  // Ten seconds at the 48000 Hz that run_script gives the engine.
  sc.frames = 480000;
  sc.kit = test_kit();
  auto to_pitch = [](ModSourceKind k, uint8_t cc = 1) {
    ModSlot m;
    m.source = ModSource::of(k);
    m.cc = cc;
    m.dest = ModDest::of(ModDestKind::OscPitch, 0);
    m.amount = 40;
    return m;
  };
  Sound* s = sc.kit.sounds.data();
  // Sounds 0, 1 and 2 each take pressure from a different source and route it to pitch; the strike
  // trains below send each one the matching message.
  s[0].pressure = PressureSource::chan;
  s[0].mods[0] = to_pitch(ModSourceKind::Aftertouch);
  s[1].pressure = PressureSource::poly;
  s[1].mods[0] = to_pitch(ModSourceKind::Poly);
  s[2].pressure = PressureSource::mpe;
  s[2].mods[0] = to_pitch(ModSourceKind::Mpe);
  s[3].mods[0] = to_pitch(ModSourceKind::Cc, 74);
  s[3].mods[1] = to_pitch(ModSourceKind::PitchBend);
  for (int i = 0; i < kSounds; ++i) {
    s[i].amp.decay = 50;
    s[i].amp.release = 30;
    s[i].voices = i == 4 ? 1 : 4;
  }

  auto add = [&](std::size_t f, ScriptEvent::Kind k, uint8_t ch, uint8_t n, float v) {
    if (f < sc.frames) sc.events.push_back({f, k, ch, n, v});
  };
  // A lower MPE zone of seven member channels.
  add(0, ScriptEvent::Cc, 0, 101, 0.0f);
  // Controllers 101 and 100 select registered parameter 6, the MPE configuration, and controller 6
  // then sets the member count, so these three must stay in this order.
  add(0, ScriptEvent::Cc, 0, 100, 6.0f / 127.0f);
  add(0, ScriptEvent::Cc, 0, 6, 7.0f / 127.0f);

  for (int i = 0; i < 75; ++i) {
    // Gestures start 6217 frames apart and the longest sends its note-off after 4300, so the
    // events of two gestures never interleave.
    const std::size_t t = 2437 + std::size_t(i) * 6217;
    const int kind = i % 4;
    const int snd = (i / 4) % kSounds;
    const auto n = uint8_t(kTrigger[std::size_t(snd)]);
    const float vel = 0.4f + 0.15f * float(i % 5);
    if (kind == 0) {
      add(t, ScriptEvent::On, 0, n, vel);
      add(t + 3001, ScriptEvent::Off, 0, n, 0.0f);
    } else if (kind == 1) {
      // A strike train of sound 0, 1 or 2 with its pressure ramping up and down.
      const int ts = i % 3;
      const auto tn = uint8_t(kTrigger[std::size_t(ts)] + 12);
      const uint8_t ch = ts == 2 ? uint8_t(1 + i % 7) : uint8_t(i % 16 == 0 ? 3 : 2);
      add(t, ScriptEvent::On, ch, tn, vel);
      for (int r = 1; r < 40; ++r) {
        // Rises from 0.05 at r = 1 to 1.0 at r = 20, then falls to 0.05 at r = 39; zero is never
        // sent.
        const float p = float(r < 20 ? r : 40 - r) / 20.0f;
        const std::size_t f = t + std::size_t(r) * 101;
        if (ts == 1)
          add(f, ScriptEvent::Poly, ch, tn, p);
        else
          add(f, ScriptEvent::Chan, ch, 0, p);
      }
      add(t + 4300, ScriptEvent::Off, ch, tn, 0.0f);
    } else if (kind == 2) {
      const auto rn = uint8_t(kTrigger[std::size_t(3 + snd % 3)] + 24);
      add(t, ScriptEvent::On, 0, rn, vel);
      add(t + 2003, ScriptEvent::Off, 0, rn, 0.0f);
    } else {
      add(t, ScriptEvent::On, 0, uint8_t(kTrigger[3]), vel);
      for (int r = 0; r < 30; ++r) {
        add(t + std::size_t(r) * 97, ScriptEvent::Cc, 0, 74, float(r) / 29.0f);
        // Runs from -1.0 to 14/15 and is not returned to zero, so the last bend carries over into
        // the following gestures.
        add(t + std::size_t(r) * 89 + 13, ScriptEvent::Bend, 0, 0, float(r - 15) / 15.0f);
      }
      add(t + 2900, ScriptEvent::Off, 0, uint8_t(kTrigger[3]), 0.0f);
    }
  }
  // The sweeps above append out of order: at r = 2 the controller lands at t + 194 but the bend at
  // t + 191. Stability keeps equal frames in insertion order, which the three setup messages at
  // frame 0 rely on.
  std::stable_sort(sc.events.begin(), sc.events.end(),
                   [](const ScriptEvent& a, const ScriptEvent& b) { return a.frame < b.frame; });
  return sc;
}

struct Rendered {
  std::vector<float> left, right;
  EngineStats stats;
};

// Plays the script into blocks of at most `block` frames, cut at every event. `per_block`
// (engine, kit) runs before each block's events.
template <typename PerBlock>
void play_script(Engine& e, Patch& kit, const RenderScript& sc, std::size_t block,
                 std::span<float> left, std::span<float> right, PerBlock per_block) {
  // Needs events sorted by frame, a nonzero block, or pos would never advance, and spans of at
  // least sc.frames.
  std::size_t next = 0;
  for (std::size_t pos = 0; pos < sc.frames;) {
    per_block(e, kit);
    while (next < sc.events.size() && sc.events[next].frame <= pos)
      apply(e, kit, sc.events[next++]);
    std::size_t end = std::min(pos + block, sc.frames);
    // Events up to pos are already consumed, so the next one lies beyond it and the piece is never
    // empty. With block 512, the piece starting at 2048 stops at 2437, where the first note is
    // due.
    if (next < sc.events.size()) end = std::min(end, sc.events[next].frame);
    e.render(kit, left.subspan(pos, end - pos), right.subspan(pos, end - pos));
    pos = end;
  }
}

inline Rendered run_script(const RenderScript& sc, std::size_t block) {
  Rendered r{std::vector<float>(sc.frames), std::vector<float>(sc.frames), {}};
  auto e = make_engine(48000.0f);
  // A copy, since play_script hands the kit to its callback as mutable; the script stays unchanged
  // for further runs.
  Patch kit = sc.kit;
  play_script(*e, kit, sc, block, r.left, r.right, [](Engine&, Patch&) {});
  r.stats = e->stats();
  return r;
}

}  // namespace dobrix::test
