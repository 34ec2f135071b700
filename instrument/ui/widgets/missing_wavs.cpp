/*
 * Lays out, draws and answers the missing-sample dialog in one pass. All widths are measured
 * first, the panel is sized from its widest part and limited to the area, and the button
 * rectangles made while drawing are kept for the click test at the end. Nothing is stored between
 * calls, so an answer's row is an index into the rows passed in this frame.
 */
#include "instrument/ui/widgets/missing_wavs.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/ui/ui_pass.h"
#include "framework/ui/widget_id.h"
#include "instrument/ui/theme/theme.h"
#include "instrument/ui/widgets/labels.h"
#include "instrument/ui/widgets/popover.h"
#include "instrument/ui/widgets/popover_layout.h"
#include "instrument/ui/widgets/popover_parts.h"

namespace dobrix::widgets {
namespace {

constexpr std::string_view kTitle = "wav files are missing";
constexpr std::string_view kLocate = "[locate]";
constexpr std::string_view kSkip = "[skip]";
constexpr std::string_view kComma = ", ";
constexpr std::string_view kColon = ": ";

struct RowButtons {
  varne::Rect locate;
  varne::Rect skip;
};

}  // namespace

MissingAnswer missing_wavs(const varne::Ui& ui, std::span<const MissingLine> rows, bool fresh) {
  const float s = theme::scale();
  const float margin = POPOVER_MARGIN * s;
  const float gap = POPOVER_GAP * s;
  const float line = POPOVER_LINE * s;
  const float row_h = POPOVER_ROW * s;
  const varne::Rect area = ui.rect();

  const std::array<float, 1> locate_w = {popover_text_width(ui, kLocate)};
  const std::array<float, 1> skip_w = {popover_text_width(ui, kSkip)};
  const float b1 = popover_button_width(locate_w, s);
  const float b2 = popover_button_width(skip_w, s);
  // Both buttons and the gap between them; the gap between the text and this block is added
  // separately.
  const float block = gap + b1 + b2;
  const float comma = popover_text_width(ui, kComma);
  const float colon = popover_text_width(ui, kColon);

  // The labels' width of each row: everything but the path.
  std::vector<float> labels;
  float content = std::max(popover_text_width(ui, kTitle), block);
  for (const MissingLine& row : rows) {
    labels.push_back(popover_text_width(ui, row.sound) + comma + popover_text_width(ui, row.osc) +
                     colon);
    content = std::max(content, labels.back() + popover_text_width(ui, row.path) + gap + block);
  }
  // Long paths are cut rather than letting the panel outgrow the area: with an area 300 wide and
  // margins of 10, the content stops at 280.
  content = std::min(content, std::max(area.width() - 2.0f * margin, 1.0f));
  const float width = std::min(content + 2.0f * margin, std::max(area.width(), 1.0f));
  const float height =
      margin + line + gap + static_cast<float>(rows.size()) * row_h + margin;
  const varne::Rect rect =
      place_popover(Placement::CentredInside, width, height, {}, area, s);

  paint_popover(ui, rect, varne::WidgetId::of("dobrix-missing-wav"));
  centred_text(ui, {rect.x0, rect.y0 + margin, rect.x1, rect.y0 + margin + line}, kTitle,
               theme::TEXT);
  // With content 280, gap 10 and buttons of 60 and 50, the block is 120 and the text gets 150. The
  // skip button then ends at 150 + 10 + 60 + 10 + 50 = 280, the content's right edge.
  const float text_w = std::max(content - gap - block, 0.0f);
  std::vector<RowButtons> buttons;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const MissingLine& row = rows[i];
    const float y = rect.y0 + margin + line + gap + static_cast<float>(i) * row_h;
    const varne::Rect band{rect.x0 + margin, y, rect.x0 + margin + text_w, y + row_h};
    // The labels keep their full width and only the path gives way; when they use up the text's
    // width, the path's limit is 0.
    const std::string path = fit_middle(ui, row.path, std::max(text_w - labels[i], 0.0f));
    // The segments only view their text, so the shortened path needs a named string that lives
    // through the drawing loop.
    const std::array<std::pair<std::string_view, varne::Color32>, 5> segments = {{
        {row.sound, row.sound_color},
        {kComma, theme::TEXT},
        {row.osc, row.osc_color},
        {kColon, theme::TEXT},
        {path, theme::TEXT},
    }};
    float x = band.x0;
    for (const auto& [text, color] : segments) {
      const float w = popover_text_width(ui, text);
      if (w <= 0.0f) continue;
      text_from(ui, x, band, text, color);
      x += w;
    }
    const float locate_x = band.x1 + gap;
    const float skip_x = locate_x + b1 + gap;
    buttons.push_back({{locate_x, y, locate_x + b1, y + row_h}, {skip_x, y, skip_x + b2, y + row_h}});
    popover_button(ui, buttons.back().locate, kLocate, theme::TEXT);
    popover_button(ui, buttons.back().skip, kSkip, theme::TEXT);
  }

  // The fresh frame is drawn in full but takes no answer, so a click already present in it cannot
  // press a button.
  if (fresh) return {};
  const std::optional<varne::Point> at = click_position(ui, std::nullopt);
  if (!at) return {};
  // Neighbouring rows touch and a rectangle includes its edges, so a click exactly on a shared
  // edge goes to the upper row.
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    if (buttons[i].locate.contains(*at)) return {MISSING_LOCATE, i};
  }
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    if (buttons[i].skip.contains(*at)) return {MISSING_SKIP, i};
  }
  return {};
}

}  // namespace dobrix::widgets
