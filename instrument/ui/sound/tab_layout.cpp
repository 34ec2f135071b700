/*
 * Turns a label's start and width into its tab's span: x 100 and width 20 give 94..126, next label
 * at 160.
 */
#include "instrument/ui/sound/tab_layout.h"

#include <algorithm>

namespace dobrix::sound {
namespace {

constexpr float kMinLabel = 12.0f;
constexpr float kPad = 6.0f;
constexpr float kAdvance = 40.0f;

}  // namespace

TabSpan tab_span(float x, float text_width) {
  const float l = std::max(text_width, kMinLabel);
  return {x, l, x - kPad, x + l + kPad, x + l + kAdvance};
}

}  // namespace dobrix::sound
