#pragma once

#include "framework/ui/painter.h"

namespace dobrix::icons {

// An affine map: x' = a·x + c·y + e, y' = b·x + d·y + f.
struct Matrix {
  float a = 1.0f;
  float b = 0.0f;
  float c = 0.0f;
  float d = 1.0f;
  float e = 0.0f;
  float f = 0.0f;

  static Matrix translate(float tx, float ty) { return {1.0f, 0.0f, 0.0f, 1.0f, tx, ty}; }

  varne::Point apply(varne::Point p) const {
    return {a * p.x + c * p.y + e, b * p.x + d * p.y + f};
  }

  // The map that applies `inner` first, then this one.
  Matrix operator*(const Matrix& inner) const {
    return {a * inner.a + c * inner.b,     b * inner.a + d * inner.b,
            a * inner.c + c * inner.d,     b * inner.c + d * inner.d,
            a * inner.e + c * inner.f + e, b * inner.e + d * inner.f + f};
  }

  bool operator==(const Matrix&) const = default;
};

}  // namespace dobrix::icons
