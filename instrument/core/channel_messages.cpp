// The engine's handlers of MIDI channel messages: controllers (with the MPE configuration and
// the silencing controllers), pitch bend, channel pressure and key pressure.

#include "instrument/core/dsp_util.h"
#include "instrument/core/engine.h"

namespace dobrix {

namespace {

constexpr uint8_t kAllSoundOff = 120;
constexpr uint8_t kAllNotesOff = 123;

}  // namespace

void Engine::cc_channel(const Patch& kit, uint8_t ch, uint8_t n, float value) {
  if (n >= kNotes || ch >= kChannels) return;
  const float x = clampf(value, 0.0f, 1.0f);
  controllers[n] = x;
  const auto b = sat_cast<uint8_t>(round_half_away(x * 127.0f));
  const std::array<bool, kChannels> changed = mpe.cc(ch, n, b);
  for (uint8_t c = 0; c < kChannels; ++c)
    if (changed[c]) silence_channel(kit, c);
  // Both release; neither cuts a voice off.
  if (n == kAllSoundOff || n == kAllNotesOff) silence_channel(kit, ch);
}

void Engine::pitch_bend(float value) { pitch_bend_value = clampf(value, -1.0f, 1.0f); }

void Engine::channel_pressure(const Patch& kit, uint8_t channel, float value) {
  const uint8_t ch = channel & 0x0F;
  const float p = clampf(value, 0.0f, 1.0f);
  mpe.pressure[ch] = p;
  mpe.pressure_set[ch] = true;

  const MpeRole role = mpe.roles[ch];
  if (role.is_member()) {
    feed_mpe_channel(kit, ch, mpe.pressure_of(ch));
    return;
  }
  channel_pressure_value = p;
  feed_pressure(kit, PressureKind::Channel, 0, p);
  if (role.is_plain()) {
    // Sounds that follow MPE pressure follow a plain channel's pressure too.
    feed_mpe_channel(kit, ch, p);
    return;
  }
  // A master's pressure reaches every member: take all values first, then feed them.
  std::array<float, kChannels> values{};
  std::array<uint8_t, kChannels> members{};
  std::size_t count = 0;
  for (uint8_t c = 0; c < kChannels; ++c) {
    if (mpe.roles[c].is_member() && mpe.roles[c].zone == role.zone) {
      members[count] = c;
      values[count++] = mpe.pressure_of(c);
    }
  }
  for (std::size_t i = 0; i < count; ++i) feed_mpe_channel(kit, members[i], values[i]);
}

void Engine::poly_aftertouch(const Patch& kit, uint8_t note, float value) {
  const uint8_t n = note & 0x7F;
  const float p = clampf(value, 0.0f, 1.0f);
  poly_pressure[n] = p;
  if (++poly_counter == 0) poly_counter = 1;
  poly_stamp[n] = poly_counter;
  last_poly_note = n;
  feed_pressure(kit, PressureKind::Key, n, p);
}

}  // namespace dobrix
