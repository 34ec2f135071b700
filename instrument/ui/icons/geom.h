#pragma once

#include <cstdint>
#include <vector>

#include "framework/ui/color32.h"
#include "framework/ui/painter.h"
#include "instrument/ui/icons/matrix.h"

namespace dobrix::icons {

// A stroke's paint: the colour the caller draws with, or a colour of the icon's own.
struct Paint {
  enum class Kind : std::uint8_t { Current, Color };
  Kind kind = Kind::Current;
  varne::Color32 color;  // premultiplied; used with Kind::Color only

  static Paint current() { return {}; }
  static Paint of(varne::Color32 c) { return {Kind::Color, c}; }
  bool operator==(const Paint&) const = default;
};

// The drawing state an element resolves from its parents and its own attributes.
struct Style {
  Paint paint;
  Matrix matrix;         // user space to view-box space
  float width = 1.0f;    // user units, not transformed
  float opacity = 1.0f;  // 0..1
  bool stroke = false;
};

// One stroked polyline, in view-box units measured from the view box's minimum corner.
struct StrokePath {
  std::vector<varne::Point> points;
  Paint paint;
  float width = 1.0f;
  float opacity = 1.0f;
};

// One parsed icon. A parsed view box has a positive size; before one is read it is 0 by 0.
struct Geom {
  std::vector<StrokePath> strokes;
  varne::Point origin;
  varne::Point size;
};

}  // namespace dobrix::icons
