/*
 * Gives the mixer and filter shorthands their default bodies, each a conversion around plain() or
 * set_plain(), so a subclass that supplies those two gets the rest.
 */
#include "instrument/ui/host/host.h"

#include <cmath>

#include "instrument/ui/param/saturate.h"

namespace dobrix {

int32_t HostSurface::level(uint8_t sound) {
  // Rounding comes before the conversion, half away from zero: 2.5 gives 3.
  return saturate_i32(std::round(plain(ParamKey::level(sound))));
}

void HostSurface::set_level(uint8_t sound, int32_t level) {
  set_plain(ParamKey::level(sound), double(level));
}

int32_t HostSurface::pan(uint8_t sound) {
  return saturate_i32(std::round(plain(ParamKey::pan(sound))));
}

void HostSurface::set_pan(uint8_t sound, int32_t pan) {
  set_plain(ParamKey::pan(sound), double(pan));
}

float HostSurface::cutoff(uint8_t sound, uint8_t filter) {
  return float(plain(ParamKey::filter_freq(sound, filter)));
}

void HostSurface::set_cutoff(uint8_t sound, uint8_t filter, float hz) {
  set_plain(ParamKey::filter_freq(sound, filter), double(hz));
}

// Unless a subclass overrides this, the per-frame pull and push are active.
bool HostSurface::automates() { return true; }

}  // namespace dobrix
