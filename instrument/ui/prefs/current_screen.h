#pragma once

#include <functional>
#include <optional>

#include "instrument/ui/theme/theme.h"

namespace dobrix::ui_prefs {

// The main screen's frame and visible frame in points; none when unknown (off the main thread,
// without a display, or smaller than one point).
std::optional<theme::Screen> current_screen();

// Tests answer a screen of their own; an empty provider restores the main screen.
using ScreenProvider = std::function<std::optional<theme::Screen>()>;
void set_screen_provider_for_tests(ScreenProvider provider);

}  // namespace dobrix::ui_prefs
