/*
 * Clamps a requested size to its limits, then shrinks one side to match the aspect ratio, if there
 * is one. The limits are applied again last, so they win over the ratio.
 */
#include "framework/ui/fit_size.h"

#include <algorithm>

#include "framework/core/editor.h"

namespace varne {
namespace {

std::uint64_t at_least_one(std::uint64_t v) { return v == 0 ? 1 : v; }

std::uint32_t saturate(std::uint64_t v) {
  return v > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<std::uint32_t>(v);
}

}  // namespace

std::pair<std::uint32_t, std::uint32_t> fit_size(std::uint32_t width, std::uint32_t height,
                                                 std::uint32_t min_width, std::uint32_t min_height,
                                                 std::uint32_t max_width, std::uint32_t max_height,
                                                 std::optional<Aspect> aspect) {
  // Each raised minimum must not exceed its maximum, or std::clamp is undefined.
  std::uint32_t lo_w = std::max(min_width, 1u);
  std::uint32_t lo_h = std::max(min_height, 1u);
  std::uint32_t w = std::clamp(width, lo_w, max_width);
  std::uint32_t h = std::clamp(height, lo_h, max_height);
  if (!aspect || aspect->first == 0 || aspect->second == 0) return {w, h};
  std::uint64_t a = aspect->first;
  std::uint64_t b = aspect->second;
  // The product needs 64 bits. For 800 x 600 at 16:9 the height becomes 450, which fits, so the
  // width stays.
  std::uint64_t fit_h = std::uint64_t{w} * b / a;
  if (fit_h <= h) {
    auto clamped = std::clamp<std::uint64_t>(at_least_one(fit_h), lo_h, max_height);
    return {w, static_cast<std::uint32_t>(clamped)};
  }
  // Here the height is the tighter side: 800 x 300 at 16:9 would need height 450, so the width
  // becomes 300 * 16 / 9 = 533. Extreme ratios can pass 32 bits, hence the saturation before
  // narrowing.
  std::uint32_t fit_w = saturate(at_least_one(std::uint64_t{h} * a / b));
  return {std::clamp(fit_w, lo_w, max_width), h};
}

namespace editor {

std::pair<std::uint32_t, std::uint32_t> fit_logical_size(std::uint32_t width, std::uint32_t height,
                                                         const Editor& editor) {
  const auto [min_w, min_h] = editor.min_size();
  const auto [max_w, max_h] = editor.max_size();
  return fit_size(width, height, min_w, min_h, max_w, max_h, editor.aspect_ratio());
}

}  // namespace editor

}  // namespace varne
