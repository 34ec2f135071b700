#pragma once

#include <string_view>

#include "framework/ui/color32.h"

struct ImDrawList;

namespace varne {

// A position or a distance in logical points.
struct Point {
  float x = 0.0f;
  float y = 0.0f;
  bool operator==(const Point&) const = default;
};

// A rectangle in logical points: min corner inclusive, max corner exclusive.
struct Rect {
  float x0 = 0.0f;
  float y0 = 0.0f;
  float x1 = 0.0f;
  float y1 = 0.0f;
  float width() const { return x1 - x0; }
  float height() const { return y1 - y0; }
  // Edges included, as hit testing counts them.
  bool contains(Point p) const { return p.x >= x0 && p.x <= x1 && p.y >= y0 && p.y <= y1; }
  bool operator==(const Rect&) const = default;
};

// Draws shapes into one ImGui draw list, in points. Colours arrive premultiplied and are handed to
// ImGui with straight alpha: its font atlas and anti-aliased edge fringes multiply by alpha again.
class Painter {
 public:
  explicit Painter(ImDrawList* list) : list_(list) {}

  void rect_filled(const Rect& rect, Color32 color, float rounding = 0.0f);
  void rect_stroke(const Rect& rect, Color32 color, float width, float rounding = 0.0f);
  void line(float x0, float y0, float x1, float y1, Color32 color, float width);
  void circle_filled(float cx, float cy, float radius, Color32 color);
  void text(float x, float y, Color32 color, std::string_view utf8);

  ImDrawList* draw_list() const { return list_; }

 private:
  ImDrawList* list_;
};

}  // namespace varne
