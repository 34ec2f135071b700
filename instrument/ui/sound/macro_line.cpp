/*
 * Draws one macro's row and then applies this pass's drag to its value. The starting value is the
 * host's when it automates and the caller's otherwise. The painting comes first, so a step taken
 * now shows on the next pass. The result is returned instead of stored, which leaves the caller to
 * write it back.
 */
#include "instrument/ui/sound/macro_line.h"

#include <algorithm>
#include <cstdio>

#include "framework/ui/ui_pass.h"
#include "instrument/core/value_text.h"
#include "instrument/ui/host/host.h"
#include "instrument/ui/sound/value_fields.h"
#include "instrument/ui/theme/theme.h"
#include "instrument/ui/widgets/labels.h"
#include "instrument/ui/widgets/value_edit.h"
#include "instrument/ui/widgets/value_fill.h"

namespace dobrix::sound {
namespace {

constexpr float kMacroTextSize = 14.0f;
constexpr std::uint8_t kMacroDimAlpha = 0x99;
constexpr std::int32_t kMacroMax = 127;

}  // namespace

std::int32_t macro_line(const varne::Ui& ui, View& view, HostSurface& host, varne::WidgetId id,
                        const varne::Rect& number_rect, const varne::Rect& value_rect,
                        const varne::Rect& name_rect, std::size_t index, std::int32_t value,
                        std::string_view name, varne::Color32 color, ParamKey key, bool& changed) {
  const bool automating = host.automates();
  std::int32_t v = automating ? host_i32(host, key) : value;
  const varne::FontId font = widgets::mono_font(kMacroTextSize);
  const varne::Color32 dim = theme::fade(color, kMacroDimAlpha);
  varne::Painter painter = ui.painter();

  char number[24];
  // Row numbers count from 1 and are padded to two digits: index 0 gives "01", index 11 gives
  // "12".
  std::snprintf(number, sizeof number, "%02zu", index + 1);
  painter.text_aligned({number_rect.x1, (number_rect.y0 + number_rect.y1) * 0.5f},
                       varne::Align::Max, varne::Align::Center, dim, number, font);

  widgets::value_fill_i32(ui, value_rect, color, v, 0, kMacroMax);
  painter.text_aligned({(value_rect.x0 + value_rect.x1) * 0.5f,
                        (value_rect.y0 + value_rect.y1) * 0.5f},
                       varne::Align::Center, varne::Align::Center, color, fmt_000(v), font);

  {
    // The clip lives until the closing brace and keeps a long name from running past its
    // rectangle.
    auto clip = painter.clip(name_rect);
    painter.text_aligned({name_rect.x0, (name_rect.y0 + name_rect.y1) * 0.5f}, varne::Align::Min,
                         varne::Align::Center, dim, name, font);
  }

  const widgets::ValueGesture g = widgets::drag_value(ui, view, id, value_rect);
  switch (g.code) {
    case widgets::ValueGesture::Code::DragStarted:
      // Begin and end enclose the set_plain calls of a drag, so the host can treat the steps as
      // one gesture; dropping either would leave that pair incomplete.
      if (automating) host.begin(key);
      break;
    case widgets::ValueGesture::Code::Steps:
      changed = true;
      // The sum is taken in 64 bits so that a large step count cannot overflow before the clamp.
      // From 120, a count of 10 gives 130 and is held at 127.
      v = static_cast<std::int32_t>(std::clamp<std::int64_t>(std::int64_t{v} + g.count, 0,
                                                             kMacroMax));
      if (automating) host.set_plain(key, v);
      break;
    case widgets::ValueGesture::Code::DragEnded:
      if (automating) host.end(key);
      break;
    default:
      break;
  }
  // Without a step this is the value read at the top, so under automation the caller receives the
  // host's value.
  return v;
}

}  // namespace dobrix::sound
