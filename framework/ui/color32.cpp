/*
 * Converts premultiplied colours to straight alpha in integer arithmetic.
 */
#include "framework/ui/color32.h"

#include <algorithm>

namespace varne {
namespace {

// `a` must not be 0. Adding a / 2 rounds to nearest: 64 at alpha 128 gives 16384 / 128 = 128. A
// byte above its alpha is limited to 255.
std::uint8_t unmultiply(std::uint8_t c, std::uint8_t a) {
  std::uint32_t v = (std::uint32_t{c} * 255 + a / 2) / a;
  return static_cast<std::uint8_t>(std::min<std::uint32_t>(v, 255));
}

}  // namespace

Color32 Color32::to_straight() const {
  if (a == 0) return transparent();
  if (a == 255) return *this;
  return {unmultiply(r, a), unmultiply(g, a), unmultiply(b, a), a};
}

std::uint32_t Color32::to_straight_u32() const {
  Color32 s = to_straight();
  return std::uint32_t{s.r} | std::uint32_t{s.g} << 8 | std::uint32_t{s.b} << 16 |
         std::uint32_t{s.a} << 24;
}

}  // namespace varne
