/*
 * Collects one subpath at a time and passes it to the output when a move, a close or finish() ends
 * it. The collected points are already transformed by the matrix, while current_, start_ and
 * last_control_ stay in user space. finish() has to follow the last command, or a subpath left
 * open is not emitted.
 */
#include "instrument/ui/icons/builder.h"

#include <cmath>
#include <utility>

namespace dobrix::icons {
namespace {

// Curves are flattened into this many straight segments whatever their size.
constexpr int kCurveSamples = 8;

bool same_point(varne::Point p, varne::Point q) {
  return std::fabs(p.x - q.x) < 1e-4f && std::fabs(p.y - q.y) < 1e-4f;
}

}  // namespace

void Builder::append(varne::Point user) {
  const varne::Point p = style_.matrix.apply(user);
  // Distance is judged after the matrix, so points that differ in user space can still merge when
  // scaled down.
  if (!points_.empty() && same_point(points_.back(), p)) return;
  points_.push_back(p);
  drew_ = true;
}

void Builder::emit_or_drop() {
  // A lone point or a shape without a stroke is dropped; the clear() below also makes the
  // moved-from vector reliably empty.
  if (points_.size() >= 2 && style_.stroke) {
    output_.push_back({std::move(points_), style_.paint, style_.width, style_.opacity});
  }
  points_.clear();
}

void Builder::move_to(varne::Point p) {
  // The previous subpath must leave before the new start is pushed, or the two would join.
  emit_or_drop();
  current_ = p;
  start_ = p;
  points_.push_back(style_.matrix.apply(p));
  last_curve_ = Curve::None;
  drew_ = true;
}

void Builder::line_to(varne::Point p) {
  if (points_.empty()) {
    move_to(p);
    return;
  }
  append(p);
  current_ = p;
  last_curve_ = Curve::None;
}

void Builder::quad(varne::Point c, varne::Point e) {
  const varne::Point p0 = current_;
  for (int i = 1; i <= kCurveSamples; ++i) {
    // Halfway, at i = 4, the weights are 0.25, 0.5 and 0.25; at i = 8 they are 0, 0 and 1, which
    // lands on the end point.
    const float t = static_cast<float>(i) / kCurveSamples;
    const float u = 1.0f - t;
    const float w0 = u * u;
    const float w1 = 2.0f * t * u;
    const float w2 = t * t;
    append({w0 * p0.x + w1 * c.x + w2 * e.x, w0 * p0.y + w1 * c.y + w2 * e.y});
  }
  current_ = e;
  last_curve_ = Curve::Quadratic;
  last_control_ = c;
}

void Builder::cubic(varne::Point c1, varne::Point c2, varne::Point e) {
  const varne::Point p0 = current_;
  for (int i = 1; i <= kCurveSamples; ++i) {
    const float t = static_cast<float>(i) / kCurveSamples;
    const float u = 1.0f - t;
    const float w0 = u * u * u;
    const float w1 = 3.0f * t * u * u;
    const float w2 = 3.0f * t * t * u;
    const float w3 = t * t * t;
    append({w0 * p0.x + w1 * c1.x + w2 * c2.x + w3 * e.x,
            w0 * p0.y + w1 * c1.y + w2 * c2.y + w3 * e.y});
  }
  current_ = e;
  last_curve_ = Curve::Cubic;
  last_control_ = c2;
}

void Builder::close() {
  // Adds nothing when the outline already ended at its start.
  append(start_);
  emit_or_drop();
  current_ = start_;
  last_curve_ = Curve::None;
}

void Builder::finish() { emit_or_drop(); }

}  // namespace dobrix::icons
