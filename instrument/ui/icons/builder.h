#pragma once

#include <cstdint>
#include <vector>

#include "framework/ui/painter.h"
#include "instrument/ui/icons/geom.h"

namespace dobrix::icons {

// Turns one shape's outline into stroked polylines: flattens curves, applies the element's matrix,
// merges coincident points and appends each finished subpath to the output. Points given to it
// are in user space.
class Builder {
 public:
  enum class Curve : std::uint8_t { None, Cubic, Quadratic };

  Builder(const Style& style, std::vector<StrokePath>& output) : style_(style), output_(output) {}

  void move_to(varne::Point p);
  // On an empty polyline a line is a move: a subpath never starts from a point it did not name.
  void line_to(varne::Point p);
  void quad(varne::Point control, varne::Point end);
  void cubic(varne::Point control1, varne::Point control2, varne::Point end);
  void close();
  void finish();

  varne::Point current() const { return current_; }
  // Whether a point was added to a polyline of this shape (a move counts).
  bool drew() const { return drew_; }
  Curve last_curve() const { return last_curve_; }
  // The last cubic's second control point or the last quadratic's control point.
  varne::Point last_control() const { return last_control_; }

 private:
  void append(varne::Point user);
  void emit_or_drop();

  const Style& style_;
  std::vector<StrokePath>& output_;
  std::vector<varne::Point> points_;
  Curve last_curve_ = Curve::None;
  varne::Point last_control_;
  varne::Point current_;
  varne::Point start_;
  bool drew_ = false;
};

}  // namespace dobrix::icons
