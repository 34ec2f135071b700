// Kit text on any bytes: a kit or nothing, and a kit that reads writes a text that reads back to
// the same text.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "fuzz/check.h"
#include "fuzz/scratch_dir.h"
#include "instrument/core/patch.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace dobrix;
  std::optional<Patch> kit = Patch::from_json(fuzz::as_text(data, size));
  if (!kit) return 0;
  // A sample read from an old inline form has no path and is not written, so the text, not the
  // kit, is what must come back.
  const std::string text = Patch::to_json(*kit);
  std::optional<Patch> again = Patch::from_json(text);
  FUZZ_CHECK(again.has_value());
  FUZZ_CHECK(Patch::to_json(*again) == text);
  (void)kit->tail_samples(48000.0f);
  return 0;
}
