// Sound files: writing and reading the blank sound, as the editor does on every save and load.

#include <benchmark/benchmark.h>

#include <optional>
#include <string>

#include "instrument/core/patch.h"

namespace {

using dobrix::Sound;

void SoundToJson(benchmark::State& state) {
  const Sound sound = Sound::blank(0);
  for (auto _ : state) {
    std::string text = Sound::to_json(sound);
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(SoundToJson);

void SoundFromJson(benchmark::State& state) {
  const std::string text = Sound::to_json(Sound::blank(0));
  for (auto _ : state) {
    std::optional<Sound> sound = Sound::from_json(text);
    benchmark::DoNotOptimize(sound);
  }
}
BENCHMARK(SoundFromJson);

}  // namespace
