#pragma once

#include <string_view>

#include "instrument/core/patch.h"

// The short labels the sound page's selectors and its menus show for a sound's choices.
namespace dobrix::strings {

std::string_view lfo_shape_label(LfoShape shape);        // "SIN", "S&H", ...
std::string_view filter_kind_label(FilterKind kind);     // "LP24", "CMB-", ...
std::string_view pressure_label(PressureSource source);  // "CHAN", "POLY", "MPE"
std::string_view surface_label(Surface surface);         // "Rim", "Snare", ...
std::string_view loud_label(Loud loud);                  // "Drop", "Hard", "Soft"
std::string_view loud_from_label(LoudFrom from);         // "HAND", "CHAN", ..., "VEL"
std::string_view hand_label(Hand hand);                  // "Press", "Rise"

}  // namespace dobrix::strings
