/*
 * Checks that main_screen describes a plausible screen on the main thread and returns nothing on
 * another thread.
 */
#include <gtest/gtest.h>

#include <optional>
#include <thread>

#include "framework/ui/gui/main_screen.h"

namespace varne {
namespace {

TEST(MainScreenX11, KnownOnTheMainThreadOnly) {
  std::optional<MainScreen> screen = main_screen();
  ASSERT_TRUE(screen);
  EXPECT_GE(screen->width, 1.0f);
  EXPECT_GE(screen->height, 1.0f);
  EXPECT_LE(screen->visible_width, screen->width);
  EXPECT_LE(screen->visible_height, screen->height);

  // Starts with a value, so an empty result proves that the other thread's call overwrote it.
  std::optional<MainScreen> elsewhere = screen;
  std::thread([&] { elsewhere = main_screen(); }).join();
  EXPECT_FALSE(elsewhere);
}

}  // namespace
}  // namespace varne
