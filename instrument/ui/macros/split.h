#pragma once

#include <cstddef>

#include "instrument/ui/macros/macro_access.h"

namespace varne {
class Ui;
}

namespace dobrix::macros {

// An area's division into `n` slider columns and one control column, in design points.
struct Split {
  float column = 0.0f;
  float control = 0.0f;
  bool operator==(const Split&) const = default;
};

// The control column is as wide as its widest label plus 12; the sliders share the rest of
// `total` (at least 1).
Split split_with(const TextWidth& tw, std::size_t n, float total);
Split split(const varne::Ui& ui, std::size_t n, float total);

}  // namespace dobrix::macros
