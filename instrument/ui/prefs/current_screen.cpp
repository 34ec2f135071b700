/*
 * Answers the size of the main screen, asking a provider installed for tests before it asks the
 * framework.
 */
#include "instrument/ui/prefs/current_screen.h"

#include <utility>

#include "framework/ui/gui/main_screen.h"

namespace dobrix::ui_prefs {

namespace {

// Main thread only, like every caller: no lock.
ScreenProvider& test_screen() {
  static ScreenProvider provider;
  return provider;
}

}  // namespace

std::optional<theme::Screen> current_screen() {
  // An installed provider has the last word: its nullopt is returned as is, without falling back
  // to the main screen.
  if (const ScreenProvider& provider = test_screen()) return provider();
  std::optional<varne::MainScreen> main = varne::main_screen();
  if (!main) return std::nullopt;
  return theme::Screen{main->width, main->height, main->visible_width, main->visible_height};
}

void set_screen_provider_for_tests(ScreenProvider provider) { test_screen() = std::move(provider); }

}  // namespace dobrix::ui_prefs
