/*
 * Checks that main_screen returns nothing when the environment names neither display server.
 */
#include "framework/ui/gui/main_screen.h"

#include <gtest/gtest.h>
#include <stdlib.h>

namespace varne {
namespace {

TEST(MainScreen, UnknownWithoutADisplay) {
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  EXPECT_FALSE(main_screen());
}

}  // namespace
}  // namespace varne
