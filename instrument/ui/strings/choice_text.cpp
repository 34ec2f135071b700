/*
 * Maps the sound's enum choices to short labels by using the enum value as an index into a
 * constant table. The public functions differ just in the table they pass to one shared lookup.
 * The views they return point at string literals, so they stay valid for the whole run.
 */
#include "instrument/ui/strings/choice_text.h"

#include <array>
#include <cstddef>

namespace dobrix::strings {
namespace {

// Each table is in the declaration order of its enum.
constexpr std::array<std::string_view, 7> kLfoShapeLabels = {"SIN", "SQR", "RMP", "SAW",
                                                             "TRI", "S&H", "S&G"};
constexpr std::array<std::string_view, 12> kFilterKindLabels = {
    "LP24", "LP12", "HP24", "HP12", "BP12", "NC12", "LPAC", "LPOB", "LPMS", "LPPG", "CMB+", "CMB-"};
constexpr std::array<std::string_view, 3> kPressureLabels = {"CHAN", "POLY", "MPE"};
constexpr std::array<std::string_view, 5> kSurfaceLabels = {"Rim", "Snare", "Tom", "Hat", "Pad"};
constexpr std::array<std::string_view, 3> kLoudLabels = {"Drop", "Hard", "Soft"};
// "CHAN" is at index 1 here but at 0 in the pressure table, so the two cannot share one table.
constexpr std::array<std::string_view, 5> kLoudFromLabels = {"HAND", "CHAN", "POLY", "MPE", "VEL"};
constexpr std::array<std::string_view, 2> kHandLabels = {"Press", "Rise"};

// N comes from the table itself, so the bound follows its declared size. A value past the end
// gives an empty view instead of reading outside the array.
template <std::size_t N, typename E>
std::string_view choice_at(const std::array<std::string_view, N>& table, E value) {
  const auto i = static_cast<std::size_t>(value);
  return i < N ? table[i] : std::string_view{};
}

}  // namespace

std::string_view lfo_shape_label(LfoShape shape) { return choice_at(kLfoShapeLabels, shape); }
std::string_view filter_kind_label(FilterKind kind) { return choice_at(kFilterKindLabels, kind); }
std::string_view pressure_label(PressureSource source) {
  return choice_at(kPressureLabels, source);
}
std::string_view surface_label(Surface surface) { return choice_at(kSurfaceLabels, surface); }
std::string_view loud_label(Loud loud) { return choice_at(kLoudLabels, loud); }
std::string_view loud_from_label(LoudFrom from) { return choice_at(kLoudFromLabels, from); }
std::string_view hand_label(Hand hand) { return choice_at(kHandLabels, hand); }

}  // namespace dobrix::strings
