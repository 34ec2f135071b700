#pragma once

// How far a parameter's plain value must move before it counts as an edit of the kit field.
// Host values arrive as doubles that may wobble around the integer fields they stand for; a move
// counts only when it is strictly greater than the tolerance of its kind.

#include "instrument/ui/param/param_key.h"

namespace dobrix {

constexpr double move_tolerance(ParamKind kind) {
  switch (kind) {
    // Choices: a quarter step already means the host picked another entry.
    case ParamKind::OscWave:
    case ParamKind::FmSource:
    case ParamKind::FmTz:
    case ParamKind::FilterKind:
    case ParamKind::FilterChain:
    case ParamKind::LfoShape:
      return 0.25;
    case ParamKind::FilterFreq:
      return 0.5;
    default:
      return 0.49;
  }
}

}  // namespace dobrix
