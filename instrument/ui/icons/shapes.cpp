/*
 * Turns a shape element into builder calls that add to the geometry's strokes. Simple shapes read
 * their coordinates by name through a function object that remembers the first problem, so a
 * branch reads them all and checks once. Paths and point lists are passed to readers that report
 * their own problems. Each element gets a new builder, set up with its resolved style.
 */
#include "instrument/ui/icons/shapes.h"

#include <array>
#include <cmath>
#include <vector>

#include "instrument/ui/icons/attributes.h"
#include "instrument/ui/icons/builder.h"
#include "instrument/ui/icons/path_data.h"
#include "instrument/ui/icons/scan.h"

namespace dobrix::icons {
namespace {

// Segments of a circle or ellipse outline.
constexpr int kEllipseSegments = 32;

// A shape's coordinates and sizes: a missing attribute counts as 0.
struct Coordinates {
  // A reference, so this object must not outlive the element it reads from.
  const Attributes& attributes;
  std::optional<std::string> error;

  float operator()(std::string_view name) {
    Fallible<std::optional<float>> v = attr_f32(attributes, name);
    if (!v) {
      // Keeps the first problem only. The 0 returned for it is a filler, so callers must check the
      // error before they use any value.
      if (!error) error = v.error();
      return 0.0f;
    }
    return v.value().value_or(0.0f);
  }
};

void ellipse_outline(Builder& b, float cx, float cy, float rx, float ry) {
  // A zero, negative or NaN radius draws nothing and is no error.
  if (!(rx > 0.0f && ry > 0.0f)) return;
  b.move_to({cx + rx, cy});
  for (int k = 1; k <= kEllipseSegments; ++k) {
    // The angle is k/32 of a full turn: k = 8 gives the point (cx, cy + ry). The last step, k =
    // 32, returns to the start within rounding, so the outline needs no close().
    const float theta = static_cast<float>(k) * (1.0f / kEllipseSegments) * 6.2831855f;
    b.line_to({cx + rx * std::cos(theta), cy + ry * std::sin(theta)});
  }
  b.finish();
}

std::optional<std::string> point_list(const Attributes& attributes, Builder& b, bool closed) {
  const std::optional<std::string_view> text = last_attribute(attributes, "points");
  // A missing attribute counts as an empty list, which draws nothing. An odd count is refused
  // before the builder is touched.
  Fallible<std::vector<float>> v = numbers(text.value_or(std::string_view()));
  if (!v) return v.error();
  const std::vector<float>& n = v.value();
  if (n.size() % 2 != 0) return "points attribute has an odd count";
  if (n.empty()) return std::nullopt;
  b.move_to({n[0], n[1]});
  // Starts at 2 because the first pair was the move. "0,0 4,0 4,4" makes two lines, and a polygon
  // then closes back to (0, 0).
  for (std::size_t i = 2; i < n.size(); i += 2) b.line_to({n[i], n[i + 1]});
  if (closed) {
    b.close();
  } else {
    b.finish();
  }
  return std::nullopt;
}

}  // namespace

// Must agree with the branches of add_shape(): a name added only here would be accepted and draw
// nothing.
bool is_shape(std::string_view name) {
  constexpr std::array<std::string_view, 7> kShapes = {"path",    "line",     "rect",   "circle",
                                                       "ellipse", "polyline", "polygon"};
  for (std::string_view s : kShapes) {
    if (name == s) return true;
  }
  return false;
}

std::optional<std::string> add_shape(const Tag& element, const Style& style, Geom& geom) {
  const Attributes& a = element.attributes;
  const std::string& name = element.name;
  Builder b(style, geom.strokes);
  Coordinates at{a, std::nullopt};
  if (name == "path") {
    const std::optional<std::string_view> d = last_attribute(a, "d");
    // A path without data is valid and adds no strokes.
    if (!d || d->empty()) return std::nullopt;
    return read_path_data(*d, b);
  }
  if (name == "line") {
    const float x1 = at("x1");
    const float y1 = at("y1");
    const float x2 = at("x2");
    const float y2 = at("y2");
    // Tested before the first builder call, so an element with a bad number adds nothing. The
    // other branches keep the same order.
    if (at.error) return at.error;
    b.move_to({x1, y1});
    b.line_to({x2, y2});
    b.finish();
  } else if (name == "rect") {
    const float x = at("x");
    const float y = at("y");
    const float w = at("width");
    const float h = at("height");
    if (at.error) return at.error;
    // Goes round the corners from (x, y) and leaves the fourth side to close(). Corner radii are
    // not read.
    b.move_to({x, y});
    b.line_to({x + w, y});
    b.line_to({x + w, y + h});
    b.line_to({x, y + h});
    b.close();
  } else if (name == "circle") {
    const float cx = at("cx");
    const float cy = at("cy");
    const float r = at("r");
    if (at.error) return at.error;
    ellipse_outline(b, cx, cy, r, r);
  } else if (name == "ellipse") {
    const float cx = at("cx");
    const float cy = at("cy");
    const float rx = at("rx");
    const float ry = at("ry");
    if (at.error) return at.error;
    if (last_attribute(a, "ry")) ellipse_outline(b, cx, cy, rx, ry);
  } else if (name == "polyline" || name == "polygon") {
    return point_list(a, b, name == "polygon");
  }
  return std::nullopt;
}

}  // namespace dobrix::icons
