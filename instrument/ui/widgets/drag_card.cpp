/*
 * Paints a card beside the pointer from texts alone, with no state between frames and no input
 * handling. The name is shortened first, because its final width goes into the spec from which the
 * layout sizes the card. Each text line is then drawn into its band, in one colour or as a pair of
 * differently coloured parts.
 */
#include "instrument/ui/widgets/drag_card.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "framework/ui/ui_pass.h"
#include "framework/ui/widget_id.h"
#include "framework/utils/unicode_text.h"
#include "instrument/ui/theme/theme.h"
#include "instrument/ui/widgets/popover.h"
#include "instrument/ui/widgets/popover_layout.h"
#include "instrument/ui/widgets/popover_parts.h"

namespace dobrix::widgets {
namespace {

constexpr float kNameRoom = 420.0f;
constexpr float kLeastNameRoom = 48.0f;
constexpr std::string_view kEllipsis = "\u2026";
constexpr std::string_view kSpaces = "  ";

// Two texts in two colours, centred together in `band`.
void centred_pair(const varne::Ui& ui, const varne::Rect& band, std::string_view first,
                  varne::Color32 first_color, std::string_view second,
                  varne::Color32 second_color) {
  const float w1 = popover_text_width(ui, first);
  const float w2 = popover_text_width(ui, second);
  // Both widths count towards the centring, so the pair sits where a single text of the same total
  // width would.
  const float x = centre_of(band).x - (w1 + w2) * 0.5f;
  if (!first.empty()) text_from(ui, x, band, first, first_color);
  if (!second.empty()) text_from(ui, x + w1, band, second, second_color);
}

}  // namespace

std::string fit_end(const varne::Ui& ui, std::string_view name, float max_width) {
  if (popover_text_width(ui, name) <= max_width) return std::string(name);
  // One character at a time from the end, as the name is shortened by hand.
  for (std::size_t keep = varne::char_count(name); keep-- > 0;) {
    // `keep` counts characters and `prefix_bytes` turns it into a byte offset, so a multi-byte
    // character is not split. The first try already drops one character, as the full name did not
    // fit.
    std::string shown(name.substr(0, varne::prefix_bytes(name, keep)));
    shown += kEllipsis;
    // With nothing left to drop, the bare ellipsis is accepted even if it is wider than
    // `max_width`.
    if (keep == 0 || popover_text_width(ui, shown) <= max_width) return shown;
  }
  return std::string(kEllipsis);
}

void drag_card(const varne::Ui& ui, std::string_view name, const std::optional<ColoredText>& length,
               std::span<const std::string> lines, const std::optional<ColoredText>& highlight,
               varne::Point pointer) {
  const float s = theme::scale();
  float room = kNameRoom * s;
  float length_w = 0.0f;
  if (length) {
    length_w = popover_text_width(ui, kSpaces) + popover_text_width(ui, length->text);
    // The length is never cut, so the name gives way. At scale 1 a length of 60 leaves 360 for the
    // name; one of 400 would leave 20, so the floor of 48 applies and the card grows wider.
    room = std::max(room - length_w, kLeastNameRoom * s);
  }
  const std::string shown = fit_end(ui, name, room);

  PopoverSpec spec;
  spec.lines.push_back(popover_text_width(ui, shown) + length_w);
  for (const std::string& line : lines) spec.lines.push_back(popover_text_width(ui, line));
  spec.placement = Placement::AtPointer;
  spec.anchor = {pointer.x, pointer.y, pointer.x, pointer.y};
  spec.area = ui.rect();
  spec.scale = s;
  const PopoverLayout layout = layout_popover(spec);

  paint_popover(ui, layout.rect, varne::WidgetId::of("dobrix-wav-drag"));
  if (length) {
    centred_pair(ui, layout.lines[0], shown + std::string(kSpaces), theme::TEXT, length->text,
                 length->color);
  } else {
    centred_text(ui, layout.lines[0], shown, theme::TEXT);
  }
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    // Band 0 holds the name, so the caller's lines start at band 1.
    const varne::Rect& band = layout.lines[i + 1];
    if (i + 1 == lines.size() && highlight && line.ends_with(highlight->text)) {
      // For "Drop on pad 12" with the highlight "pad 12" the cut is 14 - 6 = 8, which leaves "Drop
      // on " in the plain colour.
      const std::size_t cut = line.size() - highlight->text.size();
      centred_pair(ui, band, line.substr(0, cut), theme::TEXT, highlight->text, highlight->color);
    } else {
      centred_text(ui, band, line, theme::TEXT);
    }
  }
}

}  // namespace dobrix::widgets
