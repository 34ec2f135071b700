// The JSON reader on any bytes, and the pretty writer's round trip: whatever reads, written and
// read again, is equal.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "fuzz/check.h"
#include "fuzz/scratch_dir.h"
#include "instrument/core/json_pretty.h"
#include "instrument/core/json_read.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace dobrix;
  std::string error;
  std::optional<JsonValue> doc = read_json(fuzz::as_text(data, size), &error);
  if (!doc) {
    FUZZ_CHECK(!error.empty());
    return 0;
  }
  // The reader refuses text the writer could not write back, so every document it gives has a
  // pretty form, for either indent.
  for (int indent : {2, 4}) {
    std::optional<std::string> text = pretty_json(*doc, indent);
    FUZZ_CHECK(text.has_value());
    std::optional<JsonValue> again = read_json(*text);
    FUZZ_CHECK(again.has_value());
    FUZZ_CHECK(*again == *doc);
  }
  return 0;
}
