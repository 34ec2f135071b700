/*
 * Measures, cuts and draws the editor's labels. Sizes arrive in design points and take the theme's
 * scale when the font is made, so measured widths are already scaled and must be compared with
 * scaled limits. Drawing and measuring build their fonts through the same two functions, which
 * keeps a label's measured width true to what is drawn.
 */
#include "instrument/ui/widgets/labels.h"

#include <cstddef>
#include <string>

#include "framework/ui/ui_pass.h"
#include "framework/utils/unicode_text.h"
#include "instrument/ui/files/shorten_middle.h"
#include "instrument/ui/theme/fonts.h"
#include "instrument/ui/theme/theme.h"

namespace dobrix::widgets {
namespace {

constexpr float kPathSize = 15.0f;
constexpr float kTitleSize = 15.0f;
constexpr float kRuleGap = 10.0f;

}  // namespace

varne::FontId mono_font(float size) {
  return {size * theme::scale(), varne::FontFamily::monospace()};
}

varne::FontId bold_font(const varne::Ui& ui, float size) {
  if (!wordmark_font(ui.context())) return mono_font(size);
  return {size * theme::scale(), varne::FontFamily::named(std::string(KODE_MONO_BOLD))};
}

float text_width(const varne::Ui& ui, std::string_view text, float size) {
  return ui.text_size(text, mono_font(size)).x;
}

float text_width_bold(const varne::Ui& ui, std::string_view text, float size) {
  return ui.text_size(text, bold_font(ui, size)).x;
}

varne::Rect label_bold(const varne::Ui& ui, const varne::Rect& rect, std::string_view text,
                       varne::Color32 color, float size) {
  const float cy = (rect.y0 + rect.y1) * 0.5f;
  return ui.painter().text_aligned({rect.x0, cy}, varne::Align::Min, varne::Align::Center, color,
                                   text, bold_font(ui, size));
}

std::string fit_middle(const varne::Ui& ui, std::string_view text, float max_width) {
  if (text_width(ui, text, kPathSize) <= max_width) return std::string(text);
  const std::size_t n = varne::char_count(text);
  std::string best = "...";
  // The search below starts at four characters, so a text this short that does not fit has only
  // the dots left.
  if (n <= 3) return best;
  // The width grows with the kept length, so the longest fitting form is found by halving.
  std::size_t lo = 4;
  std::size_t hi = n;
  // A length that fits is kept and longer ones are tried, otherwise shorter ones. With n = 10 the
  // first k is 7, then 9 if it fits or 5 if not. As lo starts at 4, hi never falls below 3 and the
  // unsigned `k - 1` cannot wrap.
  while (lo <= hi) {
    const std::size_t k = lo + (hi - lo) / 2;
    std::string candidate = files::shorten_middle(text, k);
    if (text_width(ui, candidate, kPathSize) <= max_width) {
      best = std::move(candidate);
      lo = k + 1;
    } else {
      hi = k - 1;
    }
  }
  return best;
}

void group_title(const varne::Ui& ui, const varne::Rect& rect, std::string_view text,
                 varne::Color32 color) {
  const varne::FontId font = mono_font(kTitleSize);
  const varne::Point size = ui.text_size(text, font);
  const float cy = (rect.y0 + rect.y1) * 0.5f;
  varne::Painter painter = ui.painter();
  // An empty title draws no text, but its rule is still drawn.
  if (!text.empty()) painter.text(rect.x0, cy - size.y * 0.5f, color, text, font);
  painter.line(rect.x0 + size.x + kRuleGap * theme::scale(), cy, rect.x1, cy, color, 1.0f);
}

}  // namespace dobrix::widgets
