/*
 * Brings sounds and kits into their permitted ranges and supplies blank sounds and default macro
 * names. Patch::clamp goes through the pads, filling in missing macro names before clamping each
 * sound, then treats the kit's own macros, snapshots, mixer level and tempo. Plain numbers are
 * pulled to the nearest limit, while an unfit controller number, FM source or filter chain is
 * cleared instead.
 */
#include "instrument/core/patch.h"

#include <algorithm>
#include <cmath>

#include "instrument/core/macro_names.h"
#include "framework/utils/unicode_text.h"

namespace dobrix {

namespace {

void clamp_to(int32_t& v, int32_t lo, int32_t hi) { v = std::clamp(v, lo, hi); }

void clamp_adsr(Adsr& a) {
  clamp_to(a.attack, 0, 127);
  clamp_to(a.decay, 0, 127);
  clamp_to(a.sustain, 0, 127);
  clamp_to(a.release, 0, 127);
}

// An optional controller number holds 1..127; anything else means "no controller".
void controller_rule(std::optional<uint8_t>& cc) {
  if (cc && (*cc == 0 || *cc >= 128)) cc.reset();
}

template <std::size_t N>
void clamp_snapshots(std::array<std::optional<std::array<int32_t, N>>, kSnapshots>& snaps) {
  for (auto& snap : snaps) {
    if (!snap) continue;
    for (int32_t& v : *snap) clamp_to(v, 0, 127);
  }
}

bool trimmed_empty(const Name& name) { return varne::trim_white_space(name.as_str()).empty(); }

}  // namespace

bool Osc::operator==(const Osc& o) const {
  if (wave != o.wave || semitones != o.semitones || cents != o.cents || shape != o.shape) {
    return false;
  }
  // Samples are compared through Sample's own equality, not by pointer, so separately loaded ones
  // can still match. When either is missing, both must be.
  if (!sample || !o.sample) return !sample && !o.sample;
  return *sample == *o.sample;
}

std::string Macro::shown(std::string_view fallback) const {
  std::string_view text = varne::trim_white_space(name.as_str());
  return std::string(text.empty() ? fallback : text);
}

Sound Sound::blank(int i) {
  Sound s;
  s.name = default_sound_name(i);
  // `i` indexes the palette unchecked, so it must be 0..5; the notes then run from 48 to 53.
  s.color = kPalette[std::size_t(i)];
  s.note = uint8_t(48 + i);
  s.fill_macro_names(i);
  s.clamp();
  return s;
}

void clamp_macro(Macro& macro) {
  clamp_to(macro.value, 0, 127);
  controller_rule(macro.cc);
  std::string_view text = macro.name.as_str();
  // A prefix shorter than the text means the name is over the limit; only then is it rewritten.
  if (varne::prefix_bytes(text, Name::kMaxChars) < text.size()) {
    macro.name = Name::capped(text, Name::kMaxChars);
  }
}

void Sound::clamp() {
  // The old flag counts only while `pressure` is chan, so a stored mpe is kept. It is cleared
  // right after, so that a later clamp cannot override a new choice of chan.
  if (poly_aftertouch && pressure == PressureSource::chan) pressure = PressureSource::poly;
  poly_aftertouch = false;

  note = std::min<uint8_t>(note, 127);
  voices = std::clamp<uint8_t>(voices, 1, 8);
  clamp_to(level, 0, 127);
  clamp_to(vel_level, 0, 127);
  clamp_to(pan, -63, 63);
  clamp_to(instability, 0, 127);
  clamp_adsr(amp);

  for (Osc& o : osc) {
    clamp_to(o.semitones, -60, 60);
    clamp_to(o.cents, -100, 100);
    clamp_to(o.shape, 0, 127);
  }
  for (FmRow& row : fm) {
    for (FmSlot& slot : row.slots) {
      clamp_to(slot.amount, 0, 127);
      // Turned off rather than clamped: pulling index 7 down to 3 would feed the row from an
      // oscillator nobody chose.
      if (slot.source.kind == FmSource::Kind::Osc && slot.source.index > 3) {
        slot.source = FmSource::off();
      }
    }
  }
  for (OscMix& m : mix) {
    for (int32_t& s : m.send) clamp_to(s, 0, 127);
    clamp_to(m.dry, 0, 127);
    clamp_to(m.pan, -63, 63);
  }
  for (Filter& f : filters) {
    // A NaN would pass any range test and be written as null, a file nobody can read again.
    f.freq_hz = std::isnan(f.freq_hz) ? 18400.0f : std::clamp(f.freq_hz, 20.0f, 20000.0f);
    clamp_to(f.res, 0, 127);
    clamp_to(f.drive, 0, 127);
    clamp_to(f.gain, 0, 127);
    clamp_to(f.pan, -63, 63);
    // Clearing an unknown target sends the filter to the sound's output instead of into some other
    // filter.
    if (f.chain && *f.chain > 3) f.chain.reset();
  }
  for (Lfo& l : lfo) {
    clamp_to(l.rate, 0, 127);
    clamp_to(l.humanise, 0, 127);
  }
  for (Adsr& e : env) clamp_adsr(e);

  for (int j = 0; j < kModSlots; ++j) {
    ModSlot& slot = mods[std::size_t(j)];
    slot.cc = std::min<uint8_t>(slot.cc, 127);
    clamp_to(slot.amount, -127, 127);
    slot.wire = std::min<uint8_t>(slot.wire, 32);
    // A slot may not drive its own amount: slot 5 aimed at ModAmount 5 loses its target and amount
    // but keeps its source, while one aimed at ModAmount 6 is left alone.
    if (slot.dest.kind == ModDestKind::ModAmount && slot.dest.index == j) {
      slot.dest = ModDest{};
      slot.amount = 0;
    }
  }

  for (Macro& m : macros) clamp_macro(m);
  clamp_snapshots(macro_snaps);
  for (auto& cc : macro_snap_cc) controller_rule(cc);
  controller_rule(macro_zero_cc);
}

void Sound::fill_macro_names(int s) {
  for (int m = 0; m < kSoundMacros; ++m) {
    Name& macro_name = macros[std::size_t(m)].name;
    if (!trimmed_empty(macro_name)) continue;
    MacroNameBuf buf;
    macro_name = Name::capped(sound_macro_name_into(buf, s, m), Name::kMaxChars);
  }
}

void Sound::keep_global_routes(const Sound& old_sound) {
  for (int j = 0; j < kModSlots; ++j) {
    const ModSlot& old_slot = old_sound.mods[std::size_t(j)];
    // Whatever this sound held at that position is overwritten; positions where the old slot had
    // another source stay as they are.
    if (old_slot.source.kind == ModSourceKind::Global) mods[std::size_t(j)] = old_slot;
  }
}

void Patch::clamp() {
  for (int i = 0; i < kSounds; ++i) {
    Sound& s = sounds[std::size_t(i)];
    // Sound::clamp only shortens names and does not know its pad, so the defaults are filled in
    // here, where the pad number is at hand.
    s.fill_macro_names(i);
    s.clamp();
  }
  for (int k = 0; k < kKitMacros; ++k) {
    Macro& m = macros[std::size_t(k)];
    std::string_view text = varne::trim_white_space(m.name.as_str());
    MacroNameBuf legacy;
    // Older kits named their macros "Macro G1"; bring those to the two-digit form.
    if (text.empty() || text == legacy_global_macro_name_into(legacy, k)) {
      MacroNameBuf buf;
      // Macro 0 called "Macro G1" becomes "Macro G01", but the same text on macro 5 is kept, as
      // only a macro's own old name matches.
      m.name = Name::capped(global_macro_name_into(buf, k), Name::kMaxChars);
    }
    clamp_macro(m);
  }
  clamp_snapshots(macro_snaps);
  for (auto& cc : macro_snap_cc) controller_rule(cc);
  controller_rule(macro_zero_cc);
  clamp_to(mixer.master, 0, 127);
  clamp_to(clock_bpm, 20, 300);
}

}  // namespace dobrix
