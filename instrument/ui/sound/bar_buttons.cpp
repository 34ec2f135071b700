/*
 * Supplies the status bar's buttons as plain data: which ones a page has, their captions, the gaps
 * after them and their left edges. Nothing is drawn or stored here; the caller measures the
 * captions and passes the widths to `row_lefts`.
 */
#include "instrument/ui/sound/bar_buttons.h"

#include <array>

namespace dobrix::sound {
namespace {

constexpr std::array kSoundButtons = {BarButton::MidiLearn, BarButton::ShowWires,
                                      BarButton::History,   BarButton::LoadSound,
                                      BarButton::SaveSound, BarButton::Prev,
                                      BarButton::Presets,   BarButton::Next};
constexpr std::array kMixButtons = {BarButton::MidiLearn, BarButton::History, BarButton::LoadKit,
                                    BarButton::SaveKit,   BarButton::Prev,    BarButton::Presets,
                                    BarButton::Next};
constexpr std::array kSettingsButtons = {BarButton::History};

constexpr float kNarrowGap = 7.0f;
constexpr float kGap = 14.0f;

}  // namespace

// The spans point at constants that live as long as the program, so callers may keep them. Any
// page other than 0 and 1 gets the settings row.
std::span<const BarButton> page_buttons(std::size_t page) {
  switch (page) {
    case 0:
      return kSoundButtons;
    case 1:
      return kMixButtons;
    default:
      return kSettingsButtons;
  }
}

std::string_view bar_caption(BarButton button, bool only_redo) {
  switch (button) {
    case BarButton::MidiLearn:
      return "[midi learn]";
    case BarButton::ShowWires:
      return "[show mod wires]";
    case BarButton::History:
      return only_redo ? "[redo]" : "[undo]";
    case BarButton::LoadSound:
      return "[load sound]";
    case BarButton::SaveSound:
      return "[save sound]";
    case BarButton::LoadKit:
      return "[load kit]";
    case BarButton::SaveKit:
      return "[save kit]";
    case BarButton::Prev:
      return "<";
    case BarButton::Presets:
      return "[presets]";
    case BarButton::Next:
      return ">";
  }
  // Reached just for a value outside the enum.
  return {};
}

float gap_after(BarButton button) {
  return button == BarButton::Prev || button == BarButton::Presets ? kNarrowGap : kGap;
}

// Sums the row first, then walks it from the left. Widths 10 and 20 with gaps 7 and 14 ending at
// 100 total 37, which gives lefts 63 and 80.
std::vector<float> row_lefts(std::span<const float> widths, std::span<const float> gaps,
                             float right) {
  float total = 0.0f;
  for (std::size_t i = 0; i < widths.size(); ++i) {
    total += widths[i];
    // The gap after the last button is left out, so its right edge lands on `right`; missing gaps
    // count as zero.
    if (i + 1 < widths.size() && i < gaps.size()) total += gaps[i];
  }
  std::vector<float> lefts;
  lefts.reserve(widths.size());
  float x = right - total;
  for (std::size_t i = 0; i < widths.size(); ++i) {
    lefts.push_back(x);
    x += widths[i] + (i < gaps.size() ? gaps[i] : 0.0f);
  }
  return lefts;
}

}  // namespace dobrix::sound
