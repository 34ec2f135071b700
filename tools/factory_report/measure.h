#pragma once

// What the factory report measures of one rendered hit. Levels are dBFS of the louder channel
// sample for peaks and of both channels together for RMS; spectra are of the mid signal.

#include <cmath>
#include <complex>
#include <vector>

#include "tools/factory_report/render.h"

namespace dobrix::report {

struct Measures {
  float peak_db = -200.0f;      // the whole take
  float rms_db = -200.0f;       // the first 200 ms
  float decay_s = 0.0f;         // from the start until it stays 40 dB below its peak
  float centroid_hz = 0.0f;     // magnitude-weighted, the first 100 ms
  float low_share = 0.0f;       // energy below 150 Hz, the first 200 ms
  float dc_share = 0.0f;        // |mean| over the sounding part, against the peak
  float pitch_hz = 0.0f;        // strongest partial of the first 200 ms
  float pitch_share = 0.0f;     // energy within a quarter octave of it
};

Measures measure(const StereoTake& take);

// RMS of both channels over the whole take, in dBFS.
float take_rms_db(const StereoTake& take);

// In-place radix-2 FFT; the size must be a power of two.
void fft(std::vector<std::complex<double>>& x);

// Power spectrum (size / 2 + 1 bins) of `n` samples of `mid` from `start`, Hann-windowed and
// zero-padded to `size`, a power of two.
std::vector<double> power_spectrum(const std::vector<float>& mid, std::size_t start,
                                   std::size_t n, std::size_t size);

std::vector<float> mid_of(const StereoTake& take);

inline float to_db(double amplitude) {
  return amplitude > 1e-10 ? float(20.0 * std::log10(amplitude)) : -200.0f;
}

}  // namespace dobrix::report
