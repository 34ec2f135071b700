/*
 * Repeats a strike as a train of hits, one train per sound in `strikes`, spaced by the train's
 * energy. start_train and restrike_train set the energy and the time of the next hit. Pressure
 * arrives through feed_pressure, feed_mpe_channel or follow_pressure_sources, and take_pressure
 * stores it and may pull the next hit forward. fire_due_hits plays the trains that `clock` has
 * reached, and fire_hit then schedules each one's next hit, until ricochet_off ends the train.
 */
#include "instrument/core/strike_train.h"

#include <algorithm>
#include <cmath>

#include "instrument/core/dsp_util.h"
#include "instrument/core/engine.h"

namespace dobrix {

namespace {

constexpr float kIntervalFloor = 0.0625f;
constexpr float kIntervalSlope = 0.9375f;
// A pressure re-strike must bring the next hit this many beats closer.
constexpr float kRestrikeGain = 0.09375f;
// Also keeps press_energy from dividing by a peak of zero.
constexpr float kNoPressure = 1e-6f;
constexpr float kBelowPeak = 0.0001f;
// Key pressure is taken on N + 12, which must stay a note.
constexpr int kHighestPolyTrigger = 115;

// A sound on note 36 takes key pressure only while its train runs on note 48.
bool reaches_poly(const Sound& sound, const StrikeState& t) {
  return sound.note <= kHighestPolyTrigger && t.note == sound.note + 12;
}

}  // namespace

// Energy 0 gives 0.0625 of `t`, 0.25 gives 0.53125 and 1 gives all of it. The floor keeps hits
// apart even when no energy is left.
float interval(float e, float t) {
  return (kIntervalFloor + kIntervalSlope * std::sqrt(maxf(e, 0.0f))) * t;
}

// Pressing deeper lowers the energy, and easing off from the peak raises it towards 1. With
// energy0 0.5, a press to 0.5 gives 0.25; falling back to 0.25 makes f 0.5 and the result 0.25 +
// 0.75 * 0.25 = 0.4375; a full release gives 1.
float press_energy(float peak, float energy0, float p) {
  // maxf ignores a NaN pressure, leaving the clamped peak.
  const float l = maxf(clampf(peak, 0.0f, 1.0f), p);
  const float r = maxf(energy0, 0.0f);
  const float o = minf(l, 1.0f);
  float u = o > kNoPressure ? minf((1.0f - o) * (1.0f - o), r) : r;
  if (l > kNoPressure && p < l - kBelowPeak) {
    const float f = 1.0f - p / l;
    u = u + (1.0f - u) * f * f;
  }
  return u;
}

// Overwrites whatever train the sound had. Unlike restrike_train it plays nothing itself: the
// first hit of the train comes one interval after `clock`.
void Engine::start_train(const Patch& kit, int s, uint8_t channel, uint8_t note, float v) {
  const Sound& sound = kit.sounds[std::size_t(s)];
  const SurfaceBounce& b = surface_bounce(sound.surface);
  const float e = maxf(v * v, 0.0f) * b.energy;
  StrikeState& t = strikes[std::size_t(s)];
  t.next_at = clock + double(interval(e, b.time));
  t.energy = t.energy0 = e;
  t.peak = 0.0f;
  t.velocity = v;
  t.pressure = t.pressure_low = 0.0f;
  t.note = note;
  t.channel = channel;
  t.hits = 0;
  t.source = sound.pressure;
  t.live = t.held = true;
  t.pressure_seen = false;
  t.fresh = true;
  // Has to come last, because it may replace the energy, next_at and fresh set above.
  adopt_mpe(kit, s);
}

void Engine::restrike_train(const Patch& kit, int s, float velocity) {
  const Sound& sound = kit.sounds[std::size_t(s)];
  const SurfaceBounce& b = surface_bounce(sound.surface);
  const float v = clampf(velocity, 0.0f, 1.0f);
  StrikeState& t = strikes[std::size_t(s)];
  strike_roll(kit, s, t.channel, t.note, v);
  const float e = maxf(v * v, 0.0f) * b.energy;
  t.energy = t.energy0 = e;
  t.peak = 0.0f;
  // The earlier pressure and pressure_seen survive a re-strike; this flag makes the next hit keep
  // the new strike's energy instead of deriving it from them.
  t.fresh = true;
  t.next_at = clock + double(interval(e, b.time));
  adopt_mpe(kit, s);
}

// Lets a strike on a channel that is already pressed start from that pressure, without waiting for
// the next message.
void Engine::adopt_mpe(const Patch& kit, int s) {
  StrikeState& t = strikes[std::size_t(s)];
  const uint8_t ch = t.channel & 0x0F;
  if (t.source != PressureSource::mpe || !mpe.pressure_set[ch]) return;
  const Sound& sound = kit.sounds[std::size_t(s)];
  const float p = clampf(mpe.pressure_of(ch), 0.0f, 1.0f);
  t.peak = maxf(t.peak, p);
  const float u = sound.hand == Hand::Rise ? p * p : press_energy(t.peak, t.energy0, p);
  t.energy = u;
  t.next_at = clock + double(interval(u, surface_bounce(sound.surface).time));
  t.pressure_seen = true;
  t.fresh = false;
  // With the low point set here, pressure that was already down does not count as a quick press.
  t.pressure = t.pressure_low = p;
}

void Engine::take_pressure(const Sound& sound, StrikeState& t, float p) {
  t.source = sound.pressure;
  t.pressure_seen = true;
  t.fresh = false;
  t.pressure = p;
  t.peak = maxf(t.peak, p);
  if (sound.hand == Hand::Rise) {
    t.pressure_low = p;  // the energy is taken at the next hit
    return;
  }
  const float time = surface_bounce(sound.surface).time;
  const float u = press_energy(t.peak, t.energy0, p);
  const float q = t.pressure_low;
  // A quick press well above the last low point that brings the next hit much closer strikes
  // at once (the threshold shrinks from 0.3 to 0.15 as the low point rises to 0.85).
  const float threshold = 0.3f - 0.15f * minf(clampf(q, 0.0f, 1.0f) / 0.85f, 1.0f) - kBelowPeak;
  // With time 1 and both energies 1, a press from 0 to 0.5 passes the threshold and cuts the
  // interval from 1 to 0.53125, so it strikes. Otherwise the energy and next_at stay, and fire_hit
  // uses the stored pressure.
  if (p - q >= threshold && interval(t.energy, time) - interval(u, time) > kRestrikeGain) {
    t.energy = u;
    t.next_at = clock;
    t.pressure_low = p;
  } else if (q > p) {
    t.pressure_low = p;
  }
}

void Engine::feed_pressure(const Patch& kit, PressureKind kind, uint8_t note, float value) {
  const float p = clampf(value, 0.0f, 1.0f);
  for (int s = 0; s < kSounds; ++s) {
    StrikeState& t = strikes[std::size_t(s)];
    const Sound& sound = kit.sounds[std::size_t(s)];
    if (!t.live || !t.held) continue;
    const bool takes = kind == PressureKind::Channel ? sound.pressure == PressureSource::chan
                                                     : sound.pressure == PressureSource::poly &&
                                                           reaches_poly(sound, t) && note == t.note;
    if (takes) take_pressure(sound, t, p);
  }
}

void Engine::feed_mpe_channel(const Patch& kit, uint8_t ch, float value) {
  const float p = clampf(value, 0.0f, 1.0f);
  for (int s = 0; s < kSounds; ++s) {
    StrikeState& t = strikes[std::size_t(s)];
    const Sound& sound = kit.sounds[std::size_t(s)];
    if (t.live && t.held && sound.pressure == PressureSource::mpe && (t.channel & 0x0F) == ch)
      take_pressure(sound, t, p);
  }
}

void Engine::ricochet_off(const Patch& kit, int s, uint8_t channel, uint8_t note) {
  StrikeState& t = strikes[std::size_t(s)];
  if (!t.live || t.note != note || t.channel != channel) return;
  // Cleared before the searches below, so that this train does not count as one still held.
  t.live = false;

  // Pressure stays while another held train still follows it, and is forgotten otherwise, so
  // that stale pressure of a finished train cannot drive the next one.
  auto any_held = [&](auto&& pred) {
    return std::any_of(strikes.begin(), strikes.end(),
                       [&](const StrikeState& o) { return o.live && o.held && pred(o); });
  };
  auto forget = [&](uint8_t c) {
    mpe.pressure[c] = 0.0f;
    mpe.pressure_set[c] = false;
  };

  if (!any_held([&](const StrikeState& o) { return o.note == note; }) && note < kNotes) {
    poly_pressure[note] = 0.0f;
    poly_stamp[note] = 0;
    // The mapping is dropped only if it still names this channel; a note since taken over by
    // another channel keeps its own.
    const uint8_t mapped = mpe.note_channel[note];
    if (mapped < kChannels && mapped == channel) mpe.note_channel[note] = kNoChannel;
  }

  if (!any_held([&](const StrikeState& o) { return (o.channel & 0x0F) == channel; })) {
    const uint8_t ch = channel & 0x0F;
    const MpeRole role = mpe.roles[ch];
    // A master's pressure serves its whole zone, so it stays while any train in the zone is held.
    // A member's goes at once, and the master's with it when the zone is empty.
    if (role.is_master()) {
      if (!zone_held(role.zone)) forget(ch);
    } else {
      forget(ch);
      if (role.is_member() && !zone_held(role.zone)) forget(role.master);
    }
  }

  bool chan_held = false;
  for (std::size_t o = 0; o < kSounds; ++o)
    chan_held |=
        kit.sounds[o].pressure == PressureSource::chan && strikes[o].live && strikes[o].held;
  if (!chan_held) channel_pressure_value = 0.0f;
}

bool Engine::zone_held(MpeZone zone) const {
  return std::any_of(strikes.begin(), strikes.end(), [&](const StrikeState& t) {
    return t.live && t.held && mpe.roles[t.channel & 0x0F].in_zone(zone);
  });
}

// Handles a sound whose pressure source was changed while its train is held. A known value of the
// new source goes through take_pressure and may strike at once; without one only the source
// changes.
void Engine::follow_pressure_sources(const Patch& kit) {
  for (int s = 0; s < kSounds; ++s) {
    StrikeState& t = strikes[std::size_t(s)];
    const Sound& sound = kit.sounds[std::size_t(s)];
    if (!t.live || !t.held || t.source == sound.pressure) continue;

    std::optional<float> value;
    switch (sound.pressure) {
      case PressureSource::chan:
        value = channel_pressure_value;
        break;
      case PressureSource::poly:
        // A stamp of 0 means that no key pressure is held for the note; ricochet_off resets it to
        // that.
        if (reaches_poly(sound, t) && poly_stamp[t.note] != 0) value = poly_pressure[t.note];
        break;
      case PressureSource::mpe: {
        const uint8_t ch = t.channel & 0x0F;
        if (mpe.pressure_set[ch]) value = mpe.pressure_of(ch);
        break;
      }
    }
    if (value) {
      take_pressure(sound, t, clampf(*value, 0.0f, 1.0f));
    } else {
      t.source = sound.pressure;
    }
  }
}

float Engine::pressed_energy(const Sound& sound, const StrikeState& t) const {
  const float p = clampf(t.pressure, 0.0f, 1.0f);
  return sound.hand == Hand::Rise ? p * p : press_energy(t.peak, t.energy0, p);
}

void Engine::fire_due_hits(const Patch& kit) {
  for (;;) {
    // The earliest due train first (the lower sound on equal times), so hits fire in time order.
    int due = -1;
    for (int s = 0; s < kSounds; ++s) {
      const StrikeState& t = strikes[std::size_t(s)];
      if (t.live && t.next_at <= clock &&
          (due < 0 || t.next_at < strikes[std::size_t(due)].next_at))
        due = s;
    }
    if (due < 0) return;
    ++stats_.hits;
    fire_hit(kit, due);
  }
}

// The order matters: the energy is brought up to date, the loudness is taken from it, the hit is
// played, and only then is the next interval set.
void Engine::fire_hit(const Patch& kit, int s) {
  StrikeState& t = strikes[std::size_t(s)];
  const Sound& sound = kit.sounds[std::size_t(s)];
  const SurfaceBounce& b = surface_bounce(sound.surface);
  const float mpe_p = mpe.pressure_of(t.channel & 0x0F);
  const float key = poly_pressure[t.note & 0x7F];

  if (t.held && t.pressure_seen && !t.fresh) t.energy = pressed_energy(sound, t);
  t.fresh = false;

  float c = 0.0f;
  switch (sound.loud_from) {
    case LoudFrom::hand:
      c = t.pressure_seen ? t.pressure : 0.0f;
      break;
    case LoudFrom::chan:
      c = channel_pressure_value;
      break;
    case LoudFrom::poly:
      c = key;
      break;
    case LoudFrom::mpe:
      c = mpe_p;
      break;
    case LoudFrom::vel:
      c = t.velocity;
      break;
  }

  float a;
  if (sound.hand == Hand::Press && t.pressure_seen) {
    // Pressed: the loudness follows how deep the stick was pressed, not the bounce energy.
    const float r = maxf(t.energy0, 0.0f);
    const float k = clampf(t.peak, 0.0f, 1.0f);
    float g = k > kNoPressure ? maxf(minf((1.0f - k) * (1.0f - k), r), 0.0f) : r;
    // At peak 1 the term above is 0, so this floor keeps a fully pressed train sounding, unless
    // its strike was weaker than that to begin with.
    if (r >= kIdleEnergy) g = maxf(g, kIdleEnergy);
    a = std::sqrt(maxf(g, 0.0f));
  } else {
    a = std::sqrt(maxf(t.energy, 0.0f));
  }

  const float cc = clampf(c, 0.0f, 1.0f);
  switch (sound.loud) {
    case Loud::drop:
      break;
    case Loud::hard:
      a = maxf(a, cc);  // a NaN input leaves the bounce amplitude
      break;
    case Loud::soft:
      // An amplitude of 0.8 with a control value of 0.25 becomes 0.6.
      a = a * (1.0f - cc);
      break;
  }

  strike_roll(kit, s, t.channel, t.note, clampf(a, 0.0f, 1.0f));
  // Stops at 255 instead of wrapping round to 0.
  t.hits = uint8_t(std::min(t.hits + 1, 255));

  // A fresh hit kept its strike energy; from here on the spacing follows the pressure again.
  if (t.pressure_seen) t.energy = pressed_energy(sound, t);
  t.pressure_low = t.pressure;
  // Counted from `clock` and not from the old next_at, so with a positive surface time the train
  // is no longer due and the loop in fire_due_hits can end.
  t.next_at = clock + double(interval(t.energy, b.time));
}

}  // namespace dobrix
