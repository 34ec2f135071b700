/*
 * Draws an icon's cached geometry with the painter of the current UI pass. One scale and one
 * origin are worked out for the whole icon, and each stroke's points are mapped through them into
 * a buffer that is reused from stroke to stroke. Strokes with fewer than two points or a fully
 * transparent colour are skipped.
 */
#include "instrument/ui/icons/draw.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "instrument/ui/icons/geom.h"
#include "instrument/ui/icons/icon_set.h"
#include "instrument/ui/theme/theme.h"

namespace dobrix::icons {
namespace {

varne::Color32 stroke_color(const StrokePath& stroke, varne::Color32 caller) {
  varne::Color32 c = stroke.paint.kind == Paint::Kind::Color ? stroke.paint.color : caller;
  // Opacity scales the colour's own alpha instead of replacing it: 0.5 on alpha 200 asks for alpha
  // 100. From 0.999 up the colour passes unchanged.
  if (stroke.opacity < 0.999f) {
    const float alpha =
        std::clamp(std::round(stroke.opacity * static_cast<float>(c.a)), 0.0f, 255.0f);
    c = theme::fade(c, static_cast<std::uint8_t>(alpha));
  }
  return c;
}

}  // namespace

void draw(const varne::Ui& ui, const varne::Rect& rect, Icon icon, varne::Color32 color) {
  const Geom& geom = geometry(icon);
  if (!(geom.size.x > 0.0f && geom.size.y > 0.0f) || geom.strokes.empty()) return;
  // fmin takes the other quotient when one is NaN.
  const float scale = std::fmin(rect.width() / geom.size.x, rect.height() / geom.size.y);
  // The negated test also stops NaN, which fmin returns only when both quotients are NaN.
  if (!(scale > 0.0f)) return;
  // A 32 by 16 icon in a 64 by 64 box at (0, 0) has scale 2 and origin (0, 16).
  const varne::Point origin{(rect.x0 + rect.x1) * 0.5f - geom.size.x * scale * 0.5f,
                            (rect.y0 + rect.y1) * 0.5f - geom.size.y * scale * 0.5f};
  varne::Painter painter = ui.painter();
  std::vector<varne::Point> points;
  for (const StrokePath& stroke : geom.strokes) {
    if (stroke.points.size() < 2) continue;
    const varne::Color32 c = stroke_color(stroke, color);
    if (c == varne::Color32::transparent()) continue;
    const float width = std::max(stroke.width * scale, 1.0f);
    points.clear();
    for (const varne::Point p : stroke.points) {
      points.push_back({origin.x + p.x * scale, origin.y + p.y * scale});
    }
    painter.polyline(points, c, width, false);
  }
}

}  // namespace dobrix::icons
