/*
 * Paints levels as filled rectangles over a faded background. A horizontal bar takes its zones and
 * fills from channel_fills; the stereo pair places two such bars and adds a dB read-out; the
 * vertical stripe skips the dB scale and fills in proportion to the linear level. Nothing is kept
 * between calls, so the caller supplies the level for each draw.
 */
#include "instrument/ui/meter/meter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "framework/ui/font_id.h"
#include "framework/ui/ui_pass.h"
#include "instrument/ui/meter/channel_fills.h"
#include "instrument/ui/theme/theme.h"

namespace dobrix::meter {
namespace {

constexpr float kSmallestFill = 0.25f;
constexpr float kBarHeight = 4.0f;
constexpr float kBarGap = 2.0f;
constexpr float kReadOutSize = 15.0f;
constexpr float kReadOutTop = 99.9f;

void fill(varne::Painter& painter, float x, float width, const varne::Rect& rect,
          varne::Color32 color) {
  if (width > kSmallestFill) painter.rect_filled({x, rect.y0, x + width, rect.y1}, color);
}

}  // namespace

void channel(const varne::Ui& ui, const varne::Rect& rect, varne::Color32 color, float level) {
  const float w = rect.width();
  // Written as negations so that a size that is not a number is turned away as well.
  if (!(w > 1.0f) || !(rect.height() > 0.0f)) return;
  const ChannelFills f = channel_fills(w, level, theme::scale());
  varne::Painter painter = ui.painter();
  painter.rect_filled(rect, theme::fade(color, theme::METER_BACKGROUND_ALPHA));
  if (color.a != 0) fill(painter, rect.x0, f.main, rect, color);
  // The offsets use the full zone widths, not the fills, so these parts keep their places even
  // when a colour without alpha leaves the main fill out.
  fill(painter, rect.x0 + f.main_zone, f.warn, rect, theme::METER_WARN);
  fill(painter, rect.x0 + f.main_zone + f.warn_zone, f.over, rect, theme::METER_OVER);
}

void pair(const varne::Ui& ui, const varne::Rect& bars, const varne::Rect& label,
          varne::Color32 color, float left, float right) {
  const float s = theme::scale();
  const float bar = kBarHeight * s;
  // At scale 1 the two bars and their gap take 4 + 2 + 4 = 10 points, so a centre at 20 puts the
  // top at 15.
  const float top = (bars.y0 + bars.y1) * 0.5f - (2.0f * bar + kBarGap * s) * 0.5f;
  channel(ui, {bars.x0, top, bars.x1, top + bar}, color, left);
  channel(ui, {bars.x0, top + bar + kBarGap * s, bars.x1, top + 2.0f * bar + kBarGap * s}, color,
          right);

  // fmax takes the number when one of the two is not a number.
  const float db = std::min(level_db(std::fmax(left, right)), kReadOutTop);
  char text[24];
  std::snprintf(text, sizeof text, "%+.1fdb", static_cast<double>(db));
  ui.painter().text_aligned({label.x1, (label.y0 + label.y1) * 0.5f}, varne::Align::Max,
                            varne::Align::Center, color, text,
                            {kReadOutSize * s, varne::FontFamily::monospace()});
}

void stripe(const varne::Ui& ui, const varne::Rect& rect, varne::Color32 color, float level) {
  if (!(rect.height() > 1.0f) || !(rect.width() > kSmallestFill)) return;
  varne::Painter painter = ui.painter();
  painter.rect_filled(rect, theme::fade(color, theme::METER_BACKGROUND_ALPHA));
  if (color.a == 0) return;
  const float h = std::clamp(level, 0.0f, 1.0f) * rect.height();
  if (h > 0.0f) painter.rect_filled({rect.x0, rect.y1 - h, rect.x1, rect.y1}, color);
}

}  // namespace dobrix::meter
