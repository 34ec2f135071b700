// The two demo samples: synthesized kicks, 16-bit mono at 44.1 kHz. Only + - * / are used, in
// double precision, so that every machine writes the same bytes: the C library's sin and exp
// differ in their last bits between processors.

#include <cstdint>
#include <vector>

#include "instrument/core/wav.h"
#include "tools/factory_gen/design.h"

namespace dobrix::factory {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kRate = 44100.0;

// sin(2 pi p) for a phase p in [0, 1), from its Taylor series around 0 after moving the
// argument into [-pi, pi).
double sine_of_phase(double p) {
  const double x = 2.0 * kPi * (p - 0.5);
  const double x2 = x * x;
  double term = x;
  double sum = x;
  for (int k = 1; k <= 9; ++k) {
    term = -term * x2 / double((2 * k) * (2 * k + 1));
    sum += term;
  }
  return -sum;  // sin(y - pi) = -sin(y)
}

struct KickShape {
  std::size_t frames;
  double start_hz, end_hz;
  double sweep;       // per-sample factor of the pitch fall
  double decay;       // per-sample factor of the body's level
  double click;       // level of the noise click at the start
  double click_fade;  // per-sample factor of the click
};

std::vector<uint8_t> render_kick(const KickShape& k, std::string_view name) {
  std::vector<float> frames(k.frames);
  double phase = 0.0, sweep = 1.0, level = 0.9, click = k.click;
  uint32_t seed = 0x9E3779B9u;
  for (std::size_t i = 0; i < k.frames; ++i) {
    seed = seed * 1664525u + 1013904223u;
    const double noise = double(seed) / 2147483648.0 - 1.0;
    // A 64-sample fade-in avoids a click of the first sample's step.
    const double attack = i < 64 ? double(i) / 64.0 : 1.0;
    const double v = attack * (level * sine_of_phase(phase) + click * noise);
    frames[i] = float(v);
    const double hz = k.end_hz + (k.start_hz - k.end_hz) * sweep;
    phase += hz / kRate;
    if (phase >= 1.0) phase -= 1.0;
    sweep *= k.sweep;
    level *= k.decay;
    click *= k.click_fade;
  }
  // The last 256 frames fade out, so the sample ends at silence.
  for (std::size_t j = 0; j < 256; ++j) {
    frames[k.frames - 1 - j] *= float(double(j) / 256.0);
  }
  return encode_wav(Sample(std::string(name), std::string(name), float(kRate), std::move(frames)));
}

}  // namespace

// A long, deep kick.
std::vector<uint8_t> demo_kick_1() {
  return render_kick({31120, 170.0, 46.0, 0.99955, 0.99988, 0.35, 0.9965}, kKick1);
}

// A shorter, tighter kick.
std::vector<uint8_t> demo_kick_2() {
  return render_kick({23614, 230.0, 58.0, 0.99925, 0.99982, 0.25, 0.993}, kKick2);
}

}  // namespace dobrix::factory
