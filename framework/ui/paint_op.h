#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "framework/ui/color32.h"
#include "framework/ui/font_id.h"
#include "framework/ui/painter.h"

namespace varne {

// One drawing call as a painter in recording mode keeps it, for tests to read back a frame.
struct PaintOp {
  enum class Kind : std::uint8_t {
    RectFilled,
    RectStroke,
    Line,
    CircleFilled,
    Text,
    Polyline,
    Image,
    Clip,
    Bezier,
    TriangleFilled,
  };
  Kind kind = Kind::RectFilled;
  Rect rect;  // the shape's bounds; a text's box; a clip's rectangle
  Color32 color;
  float width = 0.0f;  // stroke width
  std::string text;
  std::vector<Point> points;   // a line's ends, a polyline's or curve's points, the corners
  std::optional<FontId> font;  // a text's font when it asked for one

  bool operator==(const PaintOp&) const = default;
};

}  // namespace varne
