#pragma once

// The editor scale the user picked, kept in "ui.json" in the support folder, and which scale
// fits the main screen. The file is read anew on each call, so there is nothing to go stale.

#include <cstdint>
#include <optional>

namespace dobrix::ui_prefs {

// The entry of the scale list nearest `percent`; of two equally near the smaller.
std::uint16_t snap(std::uint16_t percent);

// The saved scale, snapped to the scale list; none without a file, key or support folder, for a
// blank file, or (with one line on stderr) for a file that does not read.
std::optional<std::uint16_t> saved();

// Saves `percent` snapped to the scale list, unless that is already the saved scale.
void remember(std::uint16_t percent);

// Whether the editor at `percent` fits the current screen; true when the screen is unknown.
bool scale_fits(std::uint16_t percent);

// The scale an editor opens with: the saved one when it fits (or the screen is unknown), else the
// theme's choice for the screen; 90 with neither a saved scale nor a known screen.
std::uint16_t opening_scale();

}  // namespace dobrix::ui_prefs
