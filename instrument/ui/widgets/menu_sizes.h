#pragma once

#include <cstddef>

namespace dobrix::widgets {

// The most rows a menu shows at once. Rows and font size trade places between some menu calls,
// so each has a type of its own and a swap does not compile.
struct MenuRows {
  explicit constexpr MenuRows(std::size_t rows) : value(rows) {}
  std::size_t value;
};

// A menu's font size in design points (scaled when drawn).
struct MenuFontSize {
  explicit constexpr MenuFontSize(float points) : value(points) {}
  float value;
};

}  // namespace dobrix::widgets
