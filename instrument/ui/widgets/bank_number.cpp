#include "instrument/ui/widgets/bank_number.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <string_view>

#include "framework/ui/font_id.h"
#include "framework/ui/text_edit_style.h"
#include "framework/ui/ui_key.h"
#include "framework/ui/ui_pass.h"
#include "framework/ui/widget_id.h"
#include "instrument/ui/theme/theme.h"
#include "instrument/ui/widgets/popover.h"

namespace dobrix::widgets {
namespace {

// Design points: the box, its margin around the entry, the entry's height, the gap to the row.
constexpr float kBoxWidth = 88.0f;
constexpr float kBoxMargin = 20.0f;
constexpr float kEntryHeight = 26.0f;
constexpr float kBoxGap = 4.0f;
constexpr float kBankTextSize = 20.0f;
constexpr std::size_t kMostDigits = 3;
constexpr unsigned kHighestBank = 127;

// The typed text as the box keeps it: its first three ASCII digits.
std::string bank_digits(std::string_view typed) {
  std::string kept;
  for (char c : typed) {
    if (c >= '0' && c <= '9' && kept.size() < kMostDigits) kept += c;
  }
  return kept;
}

}  // namespace

varne::Rect bank_box_rect(const varne::Rect& anchor, const varne::Rect& area) {
  const float s = theme::scale();
  const float w = kBoxWidth * s;
  const float h = (2.0f * kBoxMargin + kEntryHeight) * s;
  float left = anchor.x0;
  if (anchor.x0 + w > area.x1) left = std::max(area.x1 - w, area.x0);
  float top = anchor.y0 - h - kBoxGap * s;
  if (top < area.y0) top = anchor.y1 + kBoxGap * s;
  return {left, top, left + w, top + h};
}

BankAnswer bank_number(const varne::Ui& ui, const varne::Rect& anchor,
                       std::optional<std::uint8_t> current, bool fresh, bool cancel) {
  const varne::WidgetId box_id = varne::WidgetId::of("dobrix-bank-number");
  varne::UiContext& context = ui.context();
  if (fresh) {
    context.insert_temp(box_id.value(), current ? std::to_string(*current) : std::string());
  }
  const std::string* kept = context.get_temp<std::string>(box_id.value());
  std::string text = kept != nullptr ? *kept : std::string();

  const float s = theme::scale();
  const varne::Rect box = bank_box_rect(anchor, ui.rect());
  paint_popover(ui, box, box_id);

  const float margin = kBoxMargin * s;
  const float entry_width = std::max(box.width() - 2.0f * margin, 1.0f);
  const varne::Rect entry{box.x0 + margin, box.y0 + margin, box.x0 + margin + entry_width,
                          box.y0 + margin + kEntryHeight * s};
  varne::TextEditStyle style;
  style.font = varne::FontId{kBankTextSize * s, varne::FontFamily::monospace()};
  style.color = theme::TEXT;
  style.width = entry_width;
  style.centered = true;
  style.request_focus = fresh;
  // Typing replaces the number shown, on every opening.
  style.select_all = fresh;
  // The field itself shows only what the box keeps.
  style.filter = bank_digits;
  ui.child(entry).text_edit(box_id.with("edit"), text, style);
  text = bank_digits(text);
  context.insert_temp(box_id.value(), text);

  if (cancel) return BankAnswer::cancel();
  // Enter without a number in range leaves the box open for another try.
  if (ui.key_pressed(varne::UiKey::Enter)) {
    unsigned number = kHighestBank + 1;
    std::from_chars(text.data(), text.data() + text.size(), number);
    if (text.empty() || number > kHighestBank) return BankAnswer::open();
    return BankAnswer::commit(static_cast<std::uint16_t>(number));
  }
  // The click that opened the box does not close it.
  if (fresh || !ui.any_click()) return BankAnswer::open();
  varne::Point at = ui.click_pos().value_or(
      varne::Point{(anchor.x0 + anchor.x1) * 0.5f, (anchor.y0 + anchor.y1) * 0.5f});
  return box.contains(at) ? BankAnswer::open() : BankAnswer::cancel();
}

}  // namespace dobrix::widgets
