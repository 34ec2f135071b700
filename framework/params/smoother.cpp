/*
 * Derives a smoother's per-sample coefficient from its style, glide time and sample rate, and
 * resets its target.
 */
#include "framework/params/smoother.h"

#include <cmath>

namespace varne {

Smoother::Smoother(SmoothingStyle style_in, double time_ms_in, double start)
    : style(style_in), time_ms(time_ms_in), current(start) {
  set_sample_rate(kDefaultSampleRate);
}

void Smoother::set_sample_rate(double rate) {
  // 10 ms at 48000 Hz is 480 samples, so Linear gets 1/480. A time of 0 gives a coefficient of 1
  // in every style.
  double samples = rate * time_ms / 1000.0;
  switch (style) {
    case SmoothingStyle::Exponential:
    case SmoothingStyle::Logarithmic:
      coefficient = samples > 0.0 ? 1.0 - std::exp(-1.0 / samples) : 1.0;
      break;
    case SmoothingStyle::Linear:
      coefficient = samples > 1.0 ? 1.0 / samples : 1.0;
      break;
    case SmoothingStyle::None:
      coefficient = 1.0;
      break;
  }
  sample_rate = rate;
  target = std::numeric_limits<double>::quiet_NaN();
}

void Smoother::snap(double value) {
  current = value;
  target = std::numeric_limits<double>::quiet_NaN();
}

}  // namespace varne
