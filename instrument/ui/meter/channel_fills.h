#pragma once

namespace dobrix::meter {

// Decibel scale of a level bar: the floor (also every level at or below 1e-8), the end of the
// main zone, and the top.
inline constexpr float FLOOR_DB = -60.0f;
inline constexpr float TOP_DB = 6.0f;
inline constexpr float FLOOR_LEVEL = 1e-8f;
// Widths of the warning (-1 to 0 dB) and over (0 to +6 dB) zones at 100 %.
inline constexpr float WARN_ZONE = 3.0f;
inline constexpr float OVER_ZONE = 4.0f;

// The zones of a bar and how far each is filled, in points from the bar's left edge.
struct ChannelFills {
  float main_zone = 0.0f;
  float warn_zone = 0.0f;
  float over_zone = 0.0f;
  float main = 0.0f;
  float warn = 0.0f;
  float over = 0.0f;
};

// A linear level (1 = full scale) in dB, FLOOR_DB for silence, NaN and anything at or below
// FLOOR_LEVEL, at least FLOOR_DB.
float level_db(float level);

// The fills of a bar `width` points wide at `scale`: the warning and over zones at their widths
// (shrunk in proportion to half the bar when the bar is narrower than twice their sum), the main
// zone the rest; main linear in dB from -60 to -1, warning from -1 to 0, over from 0 to +6.
ChannelFills channel_fills(float width, float level, float scale = 1.0f);

}  // namespace dobrix::meter
