/*
 * Turns the time since a trigger into a bar's opacity by scaling the label's alpha with a factor
 * that holds, falls and then ends.
 */
#include "instrument/ui/sound/midi_flash.h"

#include <algorithm>
#include <cmath>

namespace dobrix::sound {
namespace {

constexpr std::uint32_t kHoldMs = 50;
constexpr std::uint32_t kFadeEndMs = 74;
constexpr double kFadeMs = 25.0;

}  // namespace

std::optional<std::uint8_t> flash_alpha(std::uint32_t now, std::uint32_t stamp,
                                        std::uint8_t label_alpha) {
  if (stamp == 0) return std::nullopt;
  const std::uint32_t d = now - stamp;  // wraps for a stamp after now: long ago
  double f = 0.0;
  if (d <= kHoldMs) {
    f = 1.0;
  } else if (d <= kFadeEndMs) {
    // At d = 60 rest is 0.6 and f is 0.216, so a label alpha of 200 gives 43.
    const double rest = 1.0 - static_cast<double>(d - kHoldMs) / kFadeMs;
    f = rest * rest * rest;
  } else {
    return std::nullopt;
  }
  const double a = std::clamp(std::round(static_cast<double>(label_alpha) * f), 0.0, 255.0);
  // The last fade steps can round to 0, which counts as nothing drawn: at d = 74 f is only
  // 0.000064.
  if (!(a > 0.0)) return std::nullopt;
  return static_cast<std::uint8_t>(a);
}

}  // namespace dobrix::sound
