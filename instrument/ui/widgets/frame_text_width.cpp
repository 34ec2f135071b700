/*
 * Caches text widths in the context's temporary store, so each context has its own table. A call
 * fetches or creates the table, empties it if the frame, fonts or scale changed, picks the map for
 * the design size and measures only on a miss.
 */
#include "instrument/ui/widgets/frame_text_width.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "framework/ui/ui_context.h"
#include "instrument/ui/theme/theme.h"
#include "instrument/ui/widgets/labels.h"

namespace dobrix::widgets {
namespace {

// The transparent hash and `std::equal_to<>` let `find` take a `string_view`, so a hit allocates
// no string.
struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const {
    return std::hash<std::string_view>{}(text);
  }
};

using WidthBySize = std::unordered_map<std::string, float, TextHash, std::equal_to<>>;

// The widths measured in one frame, per design size. A new frame (another time), another scale
// or new fonts start afresh.
struct FrameWidths {
  double time = -1.0;
  std::uint64_t font_generation = 0;
  float scale = 0.0f;
  std::vector<std::pair<float, WidthBySize>> sizes;
};

}  // namespace

float frame_text_width(const varne::Ui& ui, std::string_view text, float size) {
  varne::UiContext& context = ui.context();
  static const std::uint32_t key = varne::memory_id("dobrix-frame-text-widths");
  FrameWidths* widths = context.get_temp<FrameWidths>(key);
  if (widths == nullptr) {
    context.insert_temp(key, FrameWidths{});
    // Fetched again because the pointer must refer to the stored table, not to the temporary
    // passed in.
    widths = context.get_temp<FrameWidths>(key);
  }
  const double time = context.input().time;
  const std::uint64_t generation = context.font_generation();
  const float scale = theme::scale();
  if (widths->time != time || widths->font_generation != generation || widths->scale != scale) {
    *widths = FrameWidths{time, generation, scale, {}};
  }
  // Sizes are compared exactly, so two that differ by a rounding error get separate maps.
  auto same_size = std::find_if(widths->sizes.begin(), widths->sizes.end(),
                                [size](const auto& entry) { return entry.first == size; });
  if (same_size == widths->sizes.end()) {
    widths->sizes.emplace_back(size, WidthBySize{});
    // Taken anew, since `emplace_back` may reallocate the vector and invalidate the old iterator.
    same_size = widths->sizes.end() - 1;
  }
  WidthBySize& known = same_size->second;
  if (const auto it = known.find(text); it != known.end()) return it->second;
  const float w = text_width(ui, text, size);
  known.emplace(std::string(text), w);
  return w;
}

}  // namespace dobrix::widgets
