// The editor's header glance at a WAV file on disk: it walks the headers by its own rule (the
// first chunks found, not the decoder's last ones), so it only has to end with a length that is
// a number, or with none.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "fuzz/check.h"
#include "fuzz/scratch_dir.h"
#include "instrument/ui/files/wav_intake.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace dobrix;
  static const std::filesystem::path file = dobrix::fuzz::scratch_dir() / "glance.wav";
  const std::span<const std::uint8_t> bytes(data, size);
  fuzz::write_file(file, bytes);
  std::optional<float> seconds = files::glance_wav(file);
  FUZZ_CHECK(!seconds || (std::isfinite(*seconds) && *seconds >= 0.0f));
  return 0;
}
