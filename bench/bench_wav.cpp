// WAV kernels: decoding a long sample that the user loads, and sizing it up before that.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "instrument/core/wav.h"

namespace {

// 10 s of 48 kHz stereo 24-bit PCM: a canonical header and a ramp of values.
std::vector<uint8_t> stereo24_file() {
  const uint32_t frames = 480000;
  const uint32_t data = frames * 6;
  std::vector<uint8_t> b;
  auto put = [&b](uint32_t v, int n) {
    for (int i = 0; i < n; ++i) b.push_back(uint8_t(v >> (8 * i)));
  };
  auto tag = [&b](const char* t) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(t[i]));
  };
  tag("RIFF");
  put(36 + data, 4);
  tag("WAVE");
  tag("fmt ");
  put(16, 4);
  put(1, 2);
  put(2, 2);
  put(48000, 4);
  put(48000 * 6, 4);
  put(6, 2);
  put(24, 2);
  tag("data");
  put(data, 4);
  for (uint32_t i = 0; i < frames * 2; ++i) put(i * 2654435761u, 3);
  return b;
}

void WavDecodeStereo24(benchmark::State& state) {
  const std::vector<uint8_t> file = stereo24_file();
  for (auto _ : state) benchmark::DoNotOptimize(dobrix::decode_wav(file));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.size()));
}
BENCHMARK(WavDecodeStereo24)->Unit(benchmark::kMillisecond);

void WavMeasureStereo24(benchmark::State& state) {
  const std::vector<uint8_t> file = stereo24_file();
  for (auto _ : state) benchmark::DoNotOptimize(dobrix::measure_wav(file));
}
BENCHMARK(WavMeasureStereo24);

}  // namespace
