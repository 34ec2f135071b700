/*
 * Decides which voice slot a note takes, which voices make way for it and which are released
 * later. A note-on is compared with each sound's trigger note and goes to the sound's normal pool
 * or to its two strike slots, where the hit also starts a train. Both paths draw stamps from one
 * counter, and these give the voices their age for stealing and release. The other voices are
 * thinned out before the trigger, and running LFO state is handed over after it. Note-off finds
 * its voices and trains by the channel byte stored at the start.
 */
#include "instrument/core/engine.h"

#include <algorithm>
#include <cmath>

#include "instrument/core/dsp_util.h"
#include "instrument/core/viz.h"

namespace dobrix {

namespace {

// Kills a voice that has not produced a sample yet: nobody heard it, so no fade is needed.
void kill(Voice& v) {
  v.out = {0.0f, 0.0f};
  v.active = v.gate = false;
  v.fade_left = v.fade_len = 0;
}

// A released voice still counts as open while it rings out, since the gate is not tested; only a
// steal fade takes an active voice out of the count.
bool open(const Voice& v) { return v.active && v.fade_left == 0; }

// Whether a voice rings on over a hit of strength x: a soft hit into it only ducks it.
bool rings_over(const Voice& v, float x) {
  // maxf ignores a NaN operand: a NaN right value counts as the left one.
  return v.active && v.sounded && v.fade_left == 0 && v.strike_level * 0.5f > x &&
         v.strike_level > x + 0.2f &&
         maxf(std::fabs(v.pre_fade[0]), std::fabs(v.pre_fade[1])) > kRinging;
}

int polyphony(const Sound& sound) { return std::clamp<int>(sound.voices, 1, 8); }

}  // namespace

uint32_t steal_fade_length(float sample_rate) {
  // 44100 Hz gives 44.1, so 44 samples. The lower bound of 1 matters because a fade_left of 0
  // means "not fading": a stolen voice given 0 would stay open.
  const auto n = sat_cast<uint32_t>(round_half_away(sample_rate * 0.001f));
  return std::clamp<uint32_t>(n, 1, 4000);
}

Engine::Engine(float rate) : sample_rate(maxf(rate, 1.0f)) {
  for (Voice& v : slots) v.allocate_combs(sample_rate);
}

void Engine::set_sample_rate(float rate) {
  rate = maxf(rate, 1.0f);
  if (rate == sample_rate) return;
  sample_rate = rate;
  for (Voice& v : slots) v.allocate_combs(sample_rate);
}

void Engine::set_shown(std::optional<uint8_t> sound) {
  if (sound && *sound >= kSounds) sound.reset();
  if (sound == shown) return;
  shown = sound;
  // The snapshot does not record its sound, so it must be dropped here, or seed_voice_lfos would
  // hand the previous sound's LFOs to a voice of the new one.
  snapshot_valid = false;
  display_owner.reset();
  display_acc = 0.0f;
}

uint32_t Engine::next_stamp() { return ++trigger_counter; }

void Engine::note_on_channel(const Patch& kit, uint8_t channel, uint8_t note, float velocity) {
  if (note >= kNotes) return;
  const uint8_t c = channel & kChannelByteMask;
  // Keyboard notes leave the MPE note map alone.
  if (!(c & kKeyboardBit)) mpe.note_channel[note] = c & 0x0F;
  const float v = clampf(velocity, 0.0f, 1.0f);

  // One note can play several sounds: 60 plays a sound with N = 60 normally, one with N = 48 as a
  // train and one with N = 36 reversed.
  for (int s = 0; s < kSounds; ++s) {
    // Compared as int: N + 12 past 255 matches nothing.
    const int n = kit.sounds[std::size_t(s)].note;
    if (note == n) {
      trigger_ms[std::size_t(s)] = Viz::now_ms();
      normal_on(kit, s, c, note, false, v);
    }
    if (note == n + 12) {
      trigger_ms[std::size_t(s)] = Viz::now_ms();
      strike_roll(kit, s, c, note, v);
      start_train(kit, s, c, note, v);
    }
    if (note == n + 24) {
      trigger_ms[std::size_t(s)] = Viz::now_ms();
      normal_on(kit, s, c, note, true, v);
    }
  }
}

void Engine::normal_on(const Patch& kit, int s, uint8_t channel, uint8_t note, bool reversed,
                       float velocity) {
  const Sound& sound = kit.sounds[std::size_t(s)];
  if (sound.voices < 2 && !reversed && strikes[std::size_t(s)].live) {
    restrike_train(kit, s, velocity);
    return;
  }

  const uint32_t stamp = next_stamp();
  const int poly = polyphony(sound);
  const int open_now = open_counted(s);

  // Smallest stamp first; the strict comparison keeps the first in pool order on ties.
  int w = -1;
  // True when the chosen slot is not yet counted as open, so that the new voice adds one to the
  // count.
  bool extra = false;
  if (open_now >= poly) {
    // At the limit, an open voice that has not sounded yet is replaced first: nobody hears the
    // swap, and as it is already counted, no other voice has to go for it.
    for (uint8_t k : kPool) {
      const Voice& v = slot(s, k);
      if (open(v) && !v.sounded && (w < 0 || v.stamp < slot(s, w).stamp)) w = k;
    }
  }
  if (w < 0) {
    for (uint8_t k : kPool) {
      if (!slot(s, k).active) {
        w = k;
        break;
      }
    }
    extra = true;
  }
  // All nine slots are active: the oldest is overwritten, whether open or fading. Only a fading
  // one raises the open count.
  if (w < 0) {
    for (uint8_t k : kPool)
      if (w < 0 || slot(s, k).stamp < slot(s, w).stamp) w = k;
    extra = slot(s, w).fade_left > 0;
  }

  bring_down(s, poly, w, extra);

  Voice& v = slot(s, w);
  v.trigger(note, sound, stamp, reversed, velocity);
  v.channel = channel;
  seed_voice_lfos(kit, s, w);
}

int Engine::open_counted(int s) const {
  int n = 0;
  for (uint8_t k : kPool) n += open(slot(s, k)) ? 1 : 0;
  return n;
}

void Engine::bring_down(int s, int poly, int keep, bool extra) {
  // With poly 4, four open voices and a free slot for the new one, the excess is 4 + 1 - 4 = 1.
  // After the setting drops from 8 to 2, eight open voices give 7, so a single note brings the
  // sound down to its new limit.
  int excess = open_counted(s) + (extra ? 1 : 0) - poly;
  // Killing or fading a voice ends its being open, so each pass finds the next oldest.
  for (; excess > 0; --excess) {
    int oldest = -1;
    for (uint8_t k : kPool) {
      const Voice& v = slot(s, k);
      if (k != keep && open(v) && (oldest < 0 || v.stamp < slot(s, oldest).stamp)) oldest = k;
    }
    if (oldest < 0) return;
    Voice& v = slot(s, oldest);
    if (!v.sounded) {
      kill(v);
    } else {
      v.fade_left = v.fade_len = steal_fade_length(sample_rate);
    }
  }
}

void Engine::strike_roll(const Patch& kit, int s, uint8_t channel, uint8_t note, float strength) {
  const Sound& sound = kit.sounds[std::size_t(s)];
  const Voice& a = slot(s, kStrikeA);
  const Voice& b = slot(s, kStrikeB);

  int t;
  bool ringing = true;
  // A voice struck at 0.9 rings on over a hit of 0.4 (0.45 > 0.4 and 0.9 > 0.6) but not over 0.5.
  // One struck at 0.3 gives way even to 0.12, since 0.3 is not above 0.32.
  if (rings_over(a, strength)) {
    t = kStrikeA;
  } else if (rings_over(b, strength)) {
    t = kStrikeB;
  } else {
    ringing = false;
    if (a.active) {
      if (b.active && a.sounded && b.sounded) {
        t = a.stamp > b.stamp ? kStrikeB : kStrikeA;  // the older hit makes way
      } else {
        // A hit that has not sounded yet is replaced in its own slot; otherwise the new hit goes
        // to B and A makes way below.
        t = a.sounded ? kStrikeB : kStrikeA;
      }
    } else {
      t = b.active && !b.sounded ? kStrikeB : kStrikeA;
    }
  }

  // A hit into a ringing voice leaves the other slot alone. Any other hit clears it, with a fade
  // if it has been heard; a fade already running is not restarted.
  if (!ringing) {
    Voice& other = slot(s, t == kStrikeA ? kStrikeB : kStrikeA);
    if (other.active && !other.sounded) {
      kill(other);
    } else if (other.active && other.fade_left == 0) {
      other.fade_left = other.fade_len = steal_fade_length(sample_rate);
    }
  }

  const uint32_t stamp = next_stamp();
  Voice& v = slot(s, t);
  // Read before the trigger, which may change it. A slot that was already playing is not seeded,
  // so no other voice's LFO state is copied over its own.
  const bool was_active = v.active;
  v.trigger_tap(note, sound, stamp, false, strength, sample_rate);
  v.channel = channel;
  if (!was_active) seed_voice_lfos(kit, s, t);
}

void Engine::seed_voice_lfos(const Patch& kit, int s, int k) {
  const Sound& sound = kit.sounds[std::size_t(s)];
  Voice& nv = slot(s, k);

  // Where the running LFOs come from: only the shown sound keeps its LFOs running between
  // voices, since the editor is the one who sees them.
  const std::array<LfoState, kLfos>* states = nullptr;
  std::array<LfoOffsets, kLfos> offsets{};
  // Sources in order of preference: the newest other active voice, strike slots and fading voices
  // included, then the snapshot, then the display LFOs if they belong to this sound.
  if (shown && *shown == s) {
    int newest = -1;
    for (int j = 0; j < kSlotsPerSound; ++j) {
      const Voice& v = slot(s, j);
      // Slot k has just been given the newest stamp, so without the exclusion it would be picked
      // as its own source.
      if (j != k && v.active && (newest < 0 || v.stamp >= slot(s, newest).stamp)) newest = j;
    }
    if (newest >= 0) {
      const Voice& v = slot(s, newest);
      states = &v.lfos;
      for (int l = 0; l < kLfos; ++l)
        offsets[std::size_t(l)] = {v.lfo_rate_off[std::size_t(l)],
                                   v.lfo_humanise_off[std::size_t(l)],
                                   v.lfo_depth_off[std::size_t(l)]};
    } else if (snapshot_valid) {
      states = &snapshot_lfos;
      offsets = snapshot_offsets;
    } else if (display_owner == s) {
      states = &display_lfos;
      offsets = display_offsets.lfo;
    }
  }

  for (std::size_t l = 0; l < kLfos; ++l) {
    // A resetting LFO keeps what the trigger left in it.
    if (sound.lfo[l].reset) continue;
    LfoState& st = nv.lfos[l];
    if (states) {
      st = (*states)[l];
    } else {
      st.start_random();
    }
    nv.lfo_rate_off[l] = offsets[l].rate;
    nv.lfo_humanise_off[l] = offsets[l].humanise;
    nv.lfo_depth_off[l] = offsets[l].depth;
  }
}

void Engine::note_off_channel(const Patch& kit, uint8_t channel, uint8_t note) {
  if (note >= kNotes) return;
  const uint8_t c = channel & kChannelByteMask;
  for (int s = 0; s < kSounds; ++s) {
    const StrikeState& t = strikes[std::size_t(s)];
    if (t.live && t.held && t.note == note && t.channel == c) ricochet_off(kit, s, c, note);

    // One note off releases one voice per sound: the oldest (lower slot on equal stamps).
    int w = -1;
    for (int k = 0; k < kSlotsPerSound; ++k) {
      const Voice& v = slot(s, k);
      // Voices already released or being stolen are passed over, so a note struck twice needs two
      // note-offs, and the older voice goes first.
      if (v.active && v.gate && v.fade_left == 0 && v.note == note && v.channel == c &&
          (w < 0 || v.stamp < slot(s, w).stamp))
        w = k;
    }
    if (w >= 0) slot(s, w).release(kit.sounds[std::size_t(s)]);
  }
}

void Engine::release_keyboard(const Patch& kit) {
  // A key carries the channel the editor sent it on, so each note is released with the channel
  // byte its own voice or train holds.
  struct Held {
    uint8_t channel;
    uint8_t note;
    bool operator==(const Held&) const = default;
  };
  std::array<Held, 16> held{};
  std::size_t count = 0;
  auto collect = [&](uint8_t channel, uint8_t note) {
    const Held h{channel, note};
    const auto end = held.begin() + std::ptrdiff_t(count);
    // A pair is kept once because one note-off already acts on all sounds. A second voice of the
    // same sound, note and channel waits for a later call.
    if (count == held.size() || std::find(held.begin(), end, h) != end) return;
    held[count++] = h;
  };
  for (const Voice& v : slots)
    if (v.active && v.gate && (v.channel & kKeyboardBit)) collect(v.channel, v.note);
  for (const StrikeState& t : strikes)
    if (t.live && t.held && (t.channel & kKeyboardBit)) collect(t.channel, t.note);
  // Released only after both scans, as note_off_channel changes the gates and trains they read.
  for (std::size_t i = 0; i < count; ++i) note_off_channel(kit, held[i].channel, held[i].note);
}

void Engine::silence_channel(const Patch& kit, uint8_t ch) {
  ch &= 0x0F;
  std::array<bool, kChannels> set{};
  set[ch] = true;
  const MpeRole role = mpe.roles[ch];
  if (role.is_master())
    for (int c = 0; c < kChannels; ++c)
      if (mpe.roles[std::size_t(c)].is_member() && mpe.roles[std::size_t(c)].zone == role.zone)
        set[std::size_t(c)] = true;

  for (int c = 0; c < kChannels; ++c) {
    if (!set[std::size_t(c)]) continue;
    for (int s = 0; s < kSounds; ++s) {
      const StrikeState& t = strikes[std::size_t(s)];
      // Unlike a note-off, this does not ask whether the train is held. The whole channel byte is
      // compared with 0 to 15, so keyboard notes, which carry 0x80, are not touched.
      if (t.live && t.channel == c) ricochet_off(kit, s, t.channel, t.note);
      for (int k = 0; k < kSlotsPerSound; ++k) {
        Voice& v = slot(s, k);
        if (v.active && v.gate && v.channel == c) v.release(kit.sounds[std::size_t(s)]);
      }
    }
  }
}

void Engine::silence_all() {
  // Only these flags fall; gates, fades and stamps keep old values, so other code must test live
  // or active before it relies on them.
  for (StrikeState& t : strikes) t.live = false;
  for (Voice& v : slots) v.active = false;
}

}  // namespace dobrix
