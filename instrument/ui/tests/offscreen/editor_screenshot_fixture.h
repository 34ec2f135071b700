#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>

#include "instrument/ui/library/tests/temp_home.h"
#include "instrument/ui/prefs/current_screen.h"

namespace dobrix::testing {

// The editor's screenshots: off screen (no display), in a fresh home folder, with no screen to
// ask for the opening scale. One fixture for every screenshot case, as they share a suite.
class EditorScreenshot : public TempHome {
 protected:
  void SetUp() override {
    unsetenv("DISPLAY");
    TempHome::SetUp();
    ui_prefs::set_screen_provider_for_tests([] { return std::optional<theme::Screen>(); });
  }
  void TearDown() override {
    ui_prefs::set_screen_provider_for_tests({});
    TempHome::TearDown();
  }
};

}  // namespace dobrix::testing
