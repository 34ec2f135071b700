/*
 * Turns a rendered stereo take into the numbers the report prints. Level and decay are read from
 * the two channels directly, while offset, centroid, low share and pitch come from their average.
 * The spectral figures pass through power_spectrum, which windows and zero-pads a stretch of that
 * average and hands it to fft. measure finds the peak first, because the decay threshold and the
 * offset are relative to it, and a silent take ends there.
 */
#include "tools/factory_report/measure.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace dobrix::report {

namespace {

// Must be a power of two for fft. It also caps the frames analysed, since power_spectrum drops
// what does not fit.
constexpr std::size_t kSpectrumSize = 16384;

std::size_t frames_of(double seconds) { return std::size_t(std::lround(seconds * kRate)); }

double bin_hz(std::size_t bin, std::size_t size) { return double(bin) * kRate / double(size); }

}  // namespace

// Works in place and unscaled, on a length that must be a power of two.
void fft(std::vector<std::complex<double>>& x) {
  const std::size_t n = x.size();
  // Puts the input in bit-reversed order, j being i with its bits mirrored: for n = 8, 1 trades
  // with 4 and 3 with 6. Testing i < j swaps each pair once, not back again.
  for (std::size_t i = 1, j = 0; i < n; ++i) {
    std::size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(x[i], x[j]);
  }
  // Merges transforms of half the length into ones of length len, doubling until one spans the
  // array.
  for (std::size_t len = 2; len <= n; len <<= 1) {
    const double a = -2.0 * std::numbers::pi / double(len);
    const std::complex<double> w(std::cos(a), std::sin(a));
    for (std::size_t i = 0; i < n; i += len) {
      std::complex<double> wk(1.0, 0.0);
      for (std::size_t k = 0; k < len / 2; ++k) {
        const std::complex<double> u = x[i + k];
        const std::complex<double> v = x[i + k + len / 2] * wk;
        x[i + k] = u + v;
        x[i + k + len / 2] = u - v;
        wk *= w;
      }
    }
  }
}

std::vector<double> power_spectrum(const std::vector<float>& mid, std::size_t start,
                                   std::size_t n, std::size_t size) {
  std::vector<std::complex<double>> x(size);
  // A start past the end gives n = 0 and an all-zero spectrum, without the subtraction wrapping
  // around.
  n = std::min({n, size, mid.size() > start ? mid.size() - start : 0});
  for (std::size_t i = 0; i < n; ++i) {
    // This Hann window fades both ends of the stretch, so cutting it out smears less across the
    // bins. It spans the clipped n, not the padded size.
    const double w = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * double(i) / double(n));
    x[i] = double(mid[start + i]) * w;
  }
  fft(x);
  // Real input has a mirrored spectrum, so bins 0 to size / 2 hold it all.
  std::vector<double> power(size / 2 + 1);
  for (std::size_t k = 0; k < power.size(); ++k) power[k] = std::norm(x[k]);
  return power;
}

std::vector<float> mid_of(const StereoTake& take) {
  std::vector<float> mid(take.frames());
  for (std::size_t i = 0; i < mid.size(); ++i) mid[i] = 0.5f * (take.left[i] + take.right[i]);
  return mid;
}

float take_rms_db(const StereoTake& take) {
  double sum = 0.0;
  for (std::size_t i = 0; i < take.frames(); ++i)
    sum += double(take.left[i]) * take.left[i] + double(take.right[i]) * take.right[i];
  return to_db(std::sqrt(sum / double(std::max<std::size_t>(2 * take.frames(), 1))));
}

Measures measure(const StereoTake& take) {
  Measures m;
  const std::size_t frames = take.frames();
  float peak = 0.0f;
  for (std::size_t i = 0; i < frames; ++i)
    peak = std::max({peak, std::fabs(take.left[i]), std::fabs(take.right[i])});
  m.peak_db = to_db(peak);
  if (!(peak > 0.0f)) return m;

  const std::size_t window = std::min(frames, frames_of(0.2));
  double sum = 0.0;
  for (std::size_t i = 0; i < window; ++i)
    sum += double(take.left[i]) * take.left[i] + double(take.right[i]) * take.right[i];
  m.rms_db = to_db(std::sqrt(sum / double(2 * window)));

  // The decay ends after the last frame where either channel reaches 1% of the peak, 40 dB down;
  // quieter gaps before it count as sounding.
  std::size_t end = 0;
  for (std::size_t i = 0; i < frames; ++i)
    if (std::fabs(take.left[i]) >= 0.01f * peak || std::fabs(take.right[i]) >= 0.01f * peak)
      end = i + 1;
  m.decay_s = float(double(end) / kRate);

  const std::vector<float> mid = mid_of(take);
  double mean = 0.0;
  for (std::size_t i = 0; i < end; ++i) mean += mid[i];
  m.dc_share = float(std::fabs(mean / double(std::max<std::size_t>(end, 1))) / peak);

  const std::vector<double> early = power_spectrum(mid, 0, frames_of(0.1), kSpectrumSize);
  double weighted = 0.0;
  double total = 0.0;
  // Weighted by magnitude, not power, and without bin 0, the constant offset. Equal magnitudes at
  // 100 and 300 Hz give 200.
  for (std::size_t k = 1; k < early.size(); ++k) {
    const double mag = std::sqrt(early[k]);
    weighted += bin_hz(k, kSpectrumSize) * mag;
    total += mag;
  }
  m.centroid_hz = total > 0.0 ? float(weighted / total) : 0.0f;

  const std::vector<double> body = power_spectrum(mid, 0, window, kSpectrumSize);
  double energy = 0.0;
  double low = 0.0;
  std::size_t strongest = 1;
  for (std::size_t k = 1; k < body.size(); ++k) {
    energy += body[k];
    if (bin_hz(k, kSpectrumSize) < 150.0) low += body[k];
    if (body[k] > body[strongest]) strongest = k;
  }
  // Opposite channels cancel in the average, so energy can be zero although the peak is not.
  if (energy > 0.0) {
    m.low_share = float(low / energy);
    m.pitch_hz = float(bin_hz(strongest, kSpectrumSize));
    // A quarter octave each way: a 100 Hz pitch counts energy from about 84 to 119 Hz.
    const double lo = m.pitch_hz * std::pow(2.0, -0.25);
    const double hi = m.pitch_hz * std::pow(2.0, 0.25);
    double near = 0.0;
    for (std::size_t k = 1; k < body.size(); ++k) {
      const double hz = bin_hz(k, kSpectrumSize);
      if (hz >= lo && hz <= hi) near += body[k];
    }
    m.pitch_share = float(near / energy);
  }
  return m;
}

}  // namespace dobrix::report
