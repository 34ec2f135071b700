/*
 * Divides a macro area's width between the slider columns and the control column by measuring the
 * control labels; `split` takes the text widths from the `Ui`.
 */
#include "instrument/ui/macros/split.h"

#include <algorithm>

namespace dobrix::macros {
namespace {

constexpr float kControlLabelSize = 15.0f;
constexpr float kGlideArrowGap = 4.0f;
constexpr float kControlMargin = 12.0f;

}  // namespace

Split split_with(const TextWidth& tw, std::size_t n, float total) {
  const float glide = tw("instant", kControlLabelSize) + tw("\u25bc", kControlLabelSize) +
                      kGlideArrowGap;
  const float control = std::max({tw("[snap a]", kControlLabelSize),
                                  tw("[snap 0]", kControlLabelSize), glide}) +
                        kControlMargin;
  // Both floors keep the width positive: `n` = 0 divides by 1, and a `total` below `control` still
  // shares 1 point, so 8 sliders get 0.125 each.
  const float column = std::max(total - control, 1.0f) / static_cast<float>(std::max<std::size_t>(n, 1));
  return {column, control};
}

Split split(const varne::Ui& ui, std::size_t n, float total) {
  return split_with(design_widths(ui), n, total);
}

}  // namespace dobrix::macros
