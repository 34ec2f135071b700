/*
 * Turns a level into a position along a bar, then cuts that position into the part lying in each
 * of three zones set end to end.
 */
#include "instrument/ui/meter/channel_fills.h"

#include <algorithm>
#include <cmath>

namespace dobrix::meter {

float level_db(float level) {
  // The negated comparison sends NaN here too.
  if (!(level > FLOOR_LEVEL)) return FLOOR_DB;
  return std::max(20.0f * std::log10(level), FLOOR_DB);
}

ChannelFills channel_fills(float width, float level, float scale) {
  ChannelFills f;
  f.warn_zone = WARN_ZONE * scale;
  f.over_zone = OVER_ZONE * scale;
  const float half = width * 0.5f;
  const float zones = f.warn_zone + f.over_zone;
  if (half < zones) {
    // At width 10 and scale 1 the two zones want 7 points but get 5, so they become 15/7 and 20/7.
    const float shrink = half > 0.0f ? half / zones : 0.0f;
    f.warn_zone *= shrink;
    f.over_zone *= shrink;
  }
  f.main_zone = std::max(width - f.warn_zone - f.over_zone, 0.0f);

  const float db = std::min(level_db(level), TOP_DB);
  // At +3 dB on 100 points t is 93 + 3 + 4 * 0.5 = 98, cut into 93, 3 and 2.
  float t = 0.0f;
  if (db < -1.0f) {
    t = f.main_zone * std::clamp((db - FLOOR_DB) / (-1.0f - FLOOR_DB), 0.0f, 1.0f);
  } else if (db <= 0.0f) {
    t = f.main_zone + f.warn_zone * std::clamp(db + 1.0f, 0.0f, 1.0f);
  } else {
    t = f.main_zone + f.warn_zone + f.over_zone * std::min(db / TOP_DB, 1.0f);
  }
  f.main = std::min(t, f.main_zone);
  f.warn = std::clamp(t - f.main_zone, 0.0f, f.warn_zone);
  f.over = std::clamp(t - f.main_zone - f.warn_zone, 0.0f, f.over_zone);
  return f;
}

}  // namespace dobrix::meter
