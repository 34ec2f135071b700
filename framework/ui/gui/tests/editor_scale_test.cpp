/*
 * Pins down how a scale cell behaves and which scale is chosen when there is no monitor. Copies of
 * an EditorScale share one value; setters reject what is not finite and positive, and take_change
 * compares the value with one the caller remembers. The later tests cover the free functions,
 * which read the process's environment and a global override, so each test puts that state where
 * it needs it first.
 */
#include "framework/ui/gui/editor_scale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

#include "framework/ui/gui/backing_scale.h"
#include "framework/ui/gui/shell_view.h"
#include "framework/utils/testing/log_capture.h"

namespace varne {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(EditorScale, HoldsOnlyFinitePositiveValues) {
  for (double bad : {-2.0, 0.0, kNaN, kInf}) {
    EXPECT_EQ(EditorScale(bad).get(), 1.0) << bad;
  }
  EXPECT_EQ(EditorScale(1.5).get(), 1.5);
}

TEST(EditorScale, SetIgnoresABadValueWithAWarning) {
  testing::LogCapture log;
  EditorScale scale(2.0);
  EditorScale copy = scale;
  scale.set(kInf);
  EXPECT_EQ(scale.get(), 2.0);
  scale.set(1.25);
  EXPECT_EQ(copy.get(), 1.25);  // copies share the cell
  const testing::LogCapture::Entry expected{
      log::Level::Warn, "varne_gui::platform",
      "EditorScale::set ignored a bad value (inf); expected finite, positive f64"};
  // The vector holds exactly one entry, so the valid set(1.25) in between logged nothing.
  EXPECT_EQ(log.entries(), std::vector{expected});
  scale.set(-2.0);
  scale.set(0.0);
  scale.set(kNaN);
  std::vector<std::string> texts;
  for (const auto& e : log.entries()) texts.push_back(e.text);
  EXPECT_EQ(texts.at(1),
            "EditorScale::set ignored a bad value (-2); expected finite, positive f64");
  EXPECT_EQ(texts.at(2), "EditorScale::set ignored a bad value (0); expected finite, positive f64");
  EXPECT_EQ(texts.at(3),
            "EditorScale::set ignored a bad value (NaN); expected finite, positive f64");
  EXPECT_EQ(scale.get(), 1.25);
}

TEST(EditorScale, TakeChangeComparesAsF32) {
  EditorScale scale(2.0);
  float last = 2.0f;
  // The new value differs from 2.0 as a double but rounds to 2.0f, so no change is reported.
  scale.set(2.0000000001);
  EXPECT_EQ(scale.take_change(last), std::pair(false, 2.0f));
  scale.set(1.5);
  EXPECT_EQ(scale.take_change(last), std::pair(true, 1.5f));
  EXPECT_EQ(last, 1.5f);
  // NaN is unequal to every number, so a caller that starts from it gets a change on its first
  // call.
  float never = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(scale.take_change(never), std::pair(true, 1.5f));
}

TEST(EditorScale, ScreenFallbacksWithoutAMonitor) {
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  // Zero clears the override, which would otherwise win over the fallbacks tested here.
  set_override_scale(0.0);
  EXPECT_FALSE(main_screen_scale());
  EXPECT_EQ(backing_scale(), 1.0);
  // A view that sits in no window gives 2.0, unlike a null view or a foreign handle, which give
  // 1.0.
  ShellView outside;
  EXPECT_EQ(query_backing_scale(ParentWindow::shell(&outside)), 2.0);
  EXPECT_EQ(query_backing_scale(ParentWindow::shell(nullptr)), 1.0);
  int native = 0;
  EXPECT_EQ(query_backing_scale(ParentWindow::foreign(&native)), 1.0);
}

TEST(EditorScale, OverrideScaleWinsWhileSet) {
  set_override_scale(3.0);
  EXPECT_EQ(override_scale(), 3.0);
  EXPECT_EQ(backing_scale(), 3.0);
  // Each of these clears the override, so the test also leaves none behind for later ones.
  for (double absent : {0.0, -1.0, kNaN, kInf}) {
    set_override_scale(absent);
    EXPECT_FALSE(override_scale()) << absent;
  }
}

}  // namespace
}  // namespace varne
