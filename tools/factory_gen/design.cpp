/*
 * Builds a sound one setting at a time. base() gives the blank starting sound with empty macro
 * names; each setter then writes into the private copy s_ and returns the same Design, so calls
 * chain and a later call overwrites an earlier one. mod() differs: it takes the next row through
 * next_mod_, so rows keep the order of the calls. Setters store values as given, and indices must
 * fit their arrays.
 */
#include "tools/factory_gen/design.h"

namespace dobrix::factory {

Sound base(std::string_view name, Rgb color, uint8_t note) {
  Sound s = Sound::blank(0);
  s.name = Name::capped(name, Name::kMaxChars);
  s.color = color;
  s.note = note;
  for (Macro& m : s.macros) m.name = Name{};
  return s;
}

ModSlot route(ModSource source, ModDest dest, int32_t amount) {
  ModSlot slot;
  slot.source = source;
  slot.dest = dest;
  slot.amount = amount;
  return slot;
}

Design& Design::osc(int i, Wave wave, int32_t semitones, int32_t cents, int32_t shape) {
  s_.osc[std::size_t(i)] = {wave, semitones, cents, shape, nullptr};
  return *this;
}

Design& Design::dry(int i, int32_t v, int32_t pan) {
  s_.mix[std::size_t(i)].dry = v;
  s_.mix[std::size_t(i)].pan = pan;
  return *this;
}

Design& Design::send(int i, int f, int32_t v) {
  s_.mix[std::size_t(i)].send[std::size_t(f)] = v;
  return *this;
}

Design& Design::filter(int f, FilterKind kind, float hz, int32_t res, int32_t drive) {
  Filter& filter = s_.filters[std::size_t(f)];
  filter.kind = kind;
  filter.freq_hz = hz;
  filter.res = res;
  filter.drive = drive;
  return *this;
}

Design& Design::chain(int f, int to, int32_t gain) {
  s_.filters[std::size_t(f)].chain = uint8_t(to);
  s_.filters[std::size_t(f)].gain = gain;
  return *this;
}

Design& Design::fm(int dst, int slot, int src, FmLaw law, int32_t amount) {
  s_.fm[std::size_t(dst)].slots[std::size_t(slot)] = {FmSource::osc(uint8_t(src), law), amount};
  return *this;
}

Design& Design::env(int i, int32_t a, int32_t d, int32_t s, int32_t r) {
  s_.env[std::size_t(i)] = {a, d, s, r};
  return *this;
}

Design& Design::lfo(int i, LfoShape shape, int32_t rate) {
  s_.lfo[std::size_t(i)].shape = shape;
  s_.lfo[std::size_t(i)].rate = rate;
  return *this;
}

Design& Design::mod(ModSource source, ModDest dest, int32_t amount) {
  s_.mods[std::size_t(next_mod_++)] = route(source, dest, amount);
  return *this;
}

// Clamps a copy and leaves s_ as it was, so a Design can be changed further and converted again.
Design::operator Sound() const {
  Sound s = s_;
  s.clamp();
  return s;
}

}  // namespace dobrix::factory
