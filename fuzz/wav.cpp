// WAV bytes: the decoder and the measure agree on every input (both refuse, or both give the same
// frame count and rate), decoded frames are finite, and what decodes writes a WAV that decodes.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "fuzz/check.h"
#include "instrument/core/sample.h"
#include "instrument/core/wav.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace dobrix;
  const std::span<const std::uint8_t> bytes(data, size);
  std::shared_ptr<const Sample> sample = decode_wav(bytes);
  std::optional<std::pair<std::uint64_t, float>> measured = measure_wav(bytes);
  FUZZ_CHECK(bool(sample) == measured.has_value());
  if (!sample) return 0;
  FUZZ_CHECK(sample->frames.size() == measured->first);
  FUZZ_CHECK(sample->rate == measured->second);
  for (float f : sample->frames) FUZZ_CHECK(std::isfinite(f));
  std::shared_ptr<const Sample> again = decode_wav(encode_wav(*sample));
  FUZZ_CHECK(again != nullptr);
  FUZZ_CHECK(again->frames.size() == wav_frames_written(sample->frames.size()));
  return 0;
}
