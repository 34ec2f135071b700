#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "framework/ui/color32.h"
#include "framework/ui/painter.h"

namespace dobrix::theme {

// The process-wide UI scale as the bit pattern of a float, so readers and the frame that writes it
// need no lock. Every editor in the process shares it; each frame writes its own before drawing.
extern std::atomic<std::uint32_t> SCALE_BITS;

// The effective scale: the stored value, never below 0.05 (NaN reads as 0.05 too).
float scale();
void set_scale(float value);

// The editor's design size in points at 100 %.
inline constexpr float BASE_WIDTH = 1577.0f;
inline constexpr float BASE_HEIGHT = 1039.0f;

// The scale percentages offered, in the order the scale menu lists them.
inline constexpr std::array<std::uint16_t, 8> SCALE_CHOICES = {50, 75, 80, 85, 90, 100, 110, 125};

// A screen's frame and visible frame (without menu bar and dock), in points.
struct Screen {
  float width = 0.0f;
  float height = 0.0f;
  float visible_width = 0.0f;
  float visible_height = 0.0f;
};

// The fitting choice whose editor side along the screen's shorter dimension is nearest 80 % of
// that side; 50 when none fits, 90 for a screen without a usable size.
std::uint16_t scale_for_screen(const Screen& screen);

// The colour's red, green and blue with `alpha`, premultiplied (the colour's own alpha is ignored).
varne::Color32 fade(varne::Color32 color, std::uint8_t alpha);

// The wave selector of oscillator `osc` (0-3) on a sound page whose top-left corner is `origin`.
varne::Rect wav_osc_anchor(int osc, varne::Point origin);

// The palette.
inline constexpr varne::Color32 TEXT = varne::Color32::rgb(0xee, 0xee, 0xee);
inline constexpr varne::Color32 TEXT_DIM = varne::Color32::premultiplied(143, 143, 143, 153);
inline constexpr varne::Color32 TEXT_DISABLED = varne::Color32::rgb(0x8f, 0x8f, 0x8f);
inline constexpr varne::Color32 PANEL = varne::Color32::rgb(0x22, 0x22, 0x22);
inline constexpr varne::Color32 METER_WARN = varne::Color32::rgb(0xf6, 0xdd, 0x36);
inline constexpr varne::Color32 METER_OVER = varne::Color32::rgb(0xff, 0x46, 0x5f);
inline constexpr std::uint8_t METER_BACKGROUND_ALPHA = 40;
inline constexpr std::uint8_t DIM_ALPHA = 153;
// Oscillators 1 to 4; oscillator 1 shares the meter's over colour.
inline constexpr std::array<varne::Color32, 4> OSC_COLORS = {
    varne::Color32::rgb(0xff, 0x46, 0x5f), varne::Color32::rgb(0x3c, 0xb1, 0xff),
    varne::Color32::rgb(0x3c, 0xff, 0x6d), varne::Color32::rgb(0xe5, 0xff, 0x3c)};
// Filters 1 to 4.
inline constexpr std::array<varne::Color32, 4> FILTER_COLORS = {
    varne::Color32::rgb(0x56, 0x4d, 0xfc), varne::Color32::rgb(0x99, 0x4b, 0xf9),
    varne::Color32::rgb(0xff, 0x68, 0x3e), varne::Color32::rgb(0x47, 0xd2, 0xc4)};

}  // namespace dobrix::theme
