/*
 * Records a sound's bytes and sample rates and compares a later sound with them; nothing matches
 * until take has run.
 */
#include "instrument/core/sound_key.h"

#include <cstring>

#include "instrument/core/sample.h"

namespace dobrix {

namespace {

std::array<float, kOscs> rates_of(const Sound& s) {
  // An oscillator without a sample keeps rate 0.
  std::array<float, kOscs> rates{};
  for (std::size_t i = 0; i < kOscs; ++i)
    if (const Sample* sample = s.osc[i].sample.get()) rates[i] = sample->rate;
  return rates;
}

const std::byte* bytes_of(const Sound& s) { return reinterpret_cast<const std::byte*>(&s); }

}  // namespace

void SoundKey::take(const Sound& s) {
  std::memcpy(bytes.data(), bytes_of(s), sizeof(Sound));
  rates = rates_of(s);
  filled = true;
}

bool SoundKey::matches(const Sound& s) const {
  if (!filled || std::memcmp(bytes.data(), bytes_of(s), sizeof(Sound)) != 0) return false;
  const std::array<float, kOscs> now = rates_of(s);
  // Comparing bytes lets an unchanged NaN rate match itself.
  return std::memcmp(now.data(), rates.data(), sizeof rates) == 0;
}

}  // namespace dobrix
