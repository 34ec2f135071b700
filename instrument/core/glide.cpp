/*
 * Moves macro values towards ordered targets, a little further at each call. A new order replaces
 * whatever glide its set had, and each later step works from the start values and the elapsed
 * beats, not from the previous step, so rounding errors do not add up and the step rate does not
 * bend the curve. The `written` values link the steps: a macro that no longer holds what the glide
 * last put there has been taken over. Taking and advancing must be given the same clock, which the
 * engine does by passing its own to both.
 */
#include "instrument/core/glide.h"

#include <algorithm>
#include <cmath>

#include "instrument/core/dsp_util.h"
#include "instrument/core/engine.h"

namespace dobrix {

namespace {

constexpr int32_t clamp_macro(int32_t v) { return std::clamp<int32_t>(v, 0, 127); }

// The largest float below 0.5: adding it rounds halves away from zero without pushing the float
// just below a half over it.
constexpr float kRoundAddend = 0.49999997f;

}  // namespace

double glide_beats(MacroGlide glide) {
  return glide.is_instant() ? 0.0 : double(division_quarters(glide.division()));
}

void GlideMail::post_sound(std::size_t sound, const SoundGlideOrder& order) {
  if (sound < sound_mail.size()) sound_mail[sound].post(order);
}

void GlideMail::post_global(const KitGlideOrder& order) { global_mail.post(order); }

std::optional<SoundGlideOrder> GlideMail::take_sound(std::size_t sound) {
  if (sound >= sound_mail.size()) return std::nullopt;
  return sound_mail[sound].take();
}

std::optional<KitGlideOrder> GlideMail::take_global() { return global_mail.take(); }

template <int N>
void GlideRun<N>::take(const GlideOrder<N>& order, std::array<Macro, N>& macros, double now) {
  if (order.beats <= 0.0) {
    // A glide of this set still under way ends where it is.
    for (std::size_t k = 0; k < N; ++k) macros[k].value = clamp_macro(order.values[k]);
    running = false;
    return;
  }
  running = true;
  started = now;
  length = order.beats;
  for (std::size_t k = 0; k < N; ++k) {
    // Kept unclamped in `written`, so that the first advance() finds the macro unchanged even if
    // its value was outside 0..127.
    const int32_t c = macros[k].value;
    moving[k] = true;
    from[k] = float(c);
    to[k] = clamp_macro(order.values[k]);
    written[k] = c;
  }
}

template <int N>
void GlideRun<N>::advance(std::array<Macro, N>& macros, double now) {
  if (!running) return;
  // Another writer (a controller, the editor) changed a macro since the last step: it keeps that
  // value and leaves the glide.
  bool any = false;
  for (std::size_t k = 0; k < N; ++k) {
    if (moving[k] && macros[k].value != written[k]) moving[k] = false;
    any = any || moving[k];
  }
  if (!any) {
    running = false;
    return;
  }

  // take() returns early for lengths of 0 or less, so the divisor is never 0 here.
  float t = float((now - started) / length);
  // The end writes the targets themselves, so the last value does not depend on the curve's
  // rounding.
  if (t >= 1.0f) {
    for (std::size_t k = 0; k < N; ++k)
      if (moving[k]) macros[k].value = to[k];
    running = false;
    return;
  }
  // A clock reading before `started` gives a negative t, which is held at the start value.
  t = minf(maxf(t, 0.0f), 1.0f);
  // Flat at both ends. From 0 to 100 at t = 0.25: s = 0.0625 * 2.5 = 0.15625, v = 15.625, and the
  // macro becomes 16.
  const float s = t * t * (3.0f - 2.0f * t);
  for (std::size_t k = 0; k < N; ++k) {
    if (!moving[k]) continue;
    const float v = from[k] + (float(to[k]) - from[k]) * s;
    const int32_t r = clamp_macro(sat_cast<int32_t>(v + std::copysign(kRoundAddend, v)));
    macros[k].value = r;
    written[k] = r;
  }
}

template struct GlideRun<kKitMacros>;
template struct GlideRun<kSoundMacros>;

void Glides::take(GlideMail& mail, Patch& kit, double now) {
  if (auto order = mail.take_global()) global.take(*order, kit.macros, now);
  for (std::size_t s = 0; s < per_sound.size(); ++s)
    if (auto order = mail.take_sound(s)) per_sound[s].take(*order, kit.sounds[s].macros, now);
}

void Glides::advance(Patch& kit, double now) {
  global.advance(kit.macros, now);
  for (std::size_t s = 0; s < per_sound.size(); ++s)
    per_sound[s].advance(kit.sounds[s].macros, now);
}

void Engine::take_macro_glides(GlideMail& mail, Patch& kit) { glides.take(mail, kit, clock); }

void Engine::advance_macro_glides(Patch& kit) { glides.advance(kit, clock); }

}  // namespace dobrix
