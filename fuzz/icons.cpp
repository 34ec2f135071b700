// Icon text: the SVG reader on any text (a drawing or the first problem's message), and the
// path-data reader on the same text as a path's "d" value.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fuzz/check.h"
#include "fuzz/scratch_dir.h"
#include "instrument/ui/icons/builder.h"
#include "instrument/ui/icons/parse.h"
#include "instrument/ui/icons/path_data.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace dobrix::icons;
  const std::string_view text = dobrix::fuzz::as_text(data, size);

  Fallible<Geom> geom = parse(text);
  if (geom) {
    FUZZ_CHECK(geom.value().size.x >= 0 && geom.value().size.y >= 0);
  } else {
    FUZZ_CHECK(!geom.error().empty());
  }

  std::vector<StrokePath> strokes;
  Style style;
  style.stroke = true;
  Builder builder(style, strokes);
  if (std::optional<std::string> problem = read_path_data(text, builder)) {
    FUZZ_CHECK(!problem->empty());
  }
  return 0;
}
