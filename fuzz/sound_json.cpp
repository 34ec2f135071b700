// Sound text on any bytes: a sound or nothing, and a sound that reads writes a text that reads
// back to the same text.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "fuzz/check.h"
#include "fuzz/scratch_dir.h"
#include "instrument/core/patch.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace dobrix;
  std::optional<Sound> sound = Sound::from_json(fuzz::as_text(data, size));
  if (!sound) return 0;
  // The sound file leaves the kit-macro routes out, so the text, not the sound, is what must
  // come back.
  const std::string text = Sound::to_json(*sound);
  std::optional<Sound> again = Sound::from_json(text);
  FUZZ_CHECK(again.has_value());
  FUZZ_CHECK(Sound::to_json(*again) == text);
  return 0;
}
