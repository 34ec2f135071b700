#include "instrument/ui/widgets/frame_text_widths.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>

#include "framework/ui/ui_context.h"
#include "instrument/ui/theme/theme.h"
#include "instrument/ui/widgets/labels.h"

namespace dobrix::widgets {

namespace {

// Beyond this many texts the table starts over at the next frame.
constexpr std::size_t kMostTexts = 8192;

}  // namespace

// The texts measured at one design size.
struct SizeWidths {
  struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const {
      return std::hash<std::string_view>{}(text);
    }
  };
  // Entries stay from frame to frame so that their texts are not allocated anew in each frame; a
  // width counts only in the frame that measured it.
  struct Measured {
    float width = 0.0f;
    std::uint64_t frame = 0;
  };
  std::unordered_map<std::string, Measured, TextHash, std::equal_to<>> texts;
};

struct FrameWidthTable {
  // What tells one frame from the next.
  double time = -1.0;
  std::uint64_t font_generation = 0;
  float scale = 0.0f;
  std::uint64_t frame = 0;
  // One table per design size: the menus use one or two.
  std::unordered_map<float, SizeWidths> sizes;
};

FrameTextWidths::FrameTextWidths(const varne::Ui& ui, float size) : ui_(ui), size_(size) {
  varne::UiContext& context = ui.context();
  static const std::uint32_t key = varne::memory_id("dobrix-frame-text-widths");
  table_ = context.get_temp<FrameWidthTable>(key);
  if (table_ == nullptr) {
    context.insert_temp(key, FrameWidthTable{});
    table_ = context.get_temp<FrameWidthTable>(key);
  }
  const double time = context.input().time;
  const std::uint64_t generation = context.font_generation();
  const float scale = theme::scale();
  if (table_->time != time || table_->font_generation != generation || table_->scale != scale) {
    table_->time = time;
    table_->font_generation = generation;
    table_->scale = scale;
    ++table_->frame;
    std::size_t texts = 0;
    for (const auto& [_, widths] : table_->sizes) texts += widths.texts.size();
    if (texts > kMostTexts) table_->sizes.clear();
  }
  widths_ = &table_->sizes[size];
}

float FrameTextWidths::operator()(std::string_view text) {
  auto& texts = widths_->texts;
  auto it = texts.find(text);
  if (it == texts.end()) it = texts.emplace(std::string(text), SizeWidths::Measured{}).first;
  if (it->second.frame != table_->frame) {
    it->second = {text_width(ui_, text, size_), table_->frame};
  }
  return it->second.width;
}

}  // namespace dobrix::widgets
