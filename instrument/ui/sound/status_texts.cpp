/*
 * Formats load and voice count as text whose width holds steady, since the caps keep each number
 * within three digits.
 */
#include "instrument/ui/sound/status_texts.h"

#include <algorithm>
#include <cstdio>

namespace dobrix::sound {
namespace {

constexpr double kMaxPercent = 999.0;
constexpr std::uint32_t kMaxVoices = 999;

}  // namespace

std::string cpu_text(float cpu) {
  const double raw = static_cast<double>(cpu) * 100.0;
  // NaN is the one value unequal to itself; the clamp would let it through, so it is caught first.
  const double percent = raw == raw ? std::clamp(raw, 0.0, kMaxPercent) : 0.0;
  char text[16];
  std::snprintf(text, sizeof text, "CPU %3.0f%%", percent);
  return text;
}

bool cpu_alarm(float cpu) { return cpu >= 0.9f; }

std::string voices_text(std::uint32_t voices) {
  char text[16];
  std::snprintf(text, sizeof text, "\u00b7  %3u", static_cast<unsigned>(std::min(voices, kMaxVoices)));
  return text;
}

}  // namespace dobrix::sound
