/*
 * Picks the sounding slots, orders them by start stamp and spreads them evenly around a fixed
 * centre.
 */
#include "instrument/ui/sound/voice_dots.h"

#include <algorithm>
#include <cmath>

namespace dobrix::sound {
namespace {

constexpr float kSounding = 0.001f;
constexpr float kCentre = 1000.0f;
constexpr float kColumn = 11.0f;
constexpr float kMaxGap = 7.0f;

}  // namespace

std::vector<VoiceDot> voice_dots(const std::array<float, VOICE_SLOTS>& amps,
                                 const std::array<std::uint32_t, VOICE_SLOTS>& ages) {
  std::array<std::size_t, VOICE_SLOTS> slots{};
  std::size_t n = 0;
  for (std::size_t k = 0; k < VOICE_SLOTS; ++k) {
    if (amps[k] > kSounding) slots[n++] = k;
  }
  std::stable_sort(slots.begin(), slots.begin() + static_cast<std::ptrdiff_t>(n),
                   [&](std::size_t a, std::size_t b) { return ages[a] < ages[b]; });
  std::vector<VoiceDot> dots;
  if (n == 0) return dots;
  // Three voices sit 11 / 2 = 5.5 apart, at 994.5, 1000 and 1005.5; two would be 11 apart and are
  // held to 7. One voice skips the division by zero.
  const float d = n > 1 ? std::min(kColumn / static_cast<float>(n - 1), kMaxGap) : kMaxGap;
  const float top = kCentre - static_cast<float>(n - 1) * d * 0.5f;
  for (std::size_t k = 0; k < n; ++k) {
    const float a = std::round(std::clamp(amps[slots[k]], 0.0f, 1.0f) * 255.0f);
    // An amplitude of 0.0015 passes the threshold but rounds to alpha 0; its place in the column
    // stays empty.
    if (a < 1.0f) continue;
    dots.push_back({top + static_cast<float>(k) * d, static_cast<std::uint8_t>(a)});
  }
  return dots;
}

}  // namespace dobrix::sound
