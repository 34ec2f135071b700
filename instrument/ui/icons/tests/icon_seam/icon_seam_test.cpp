// The icon cells are process-wide: these tests replace icon texts before first use and count
// parses, so they run in an executable of their own, each on an icon no other test touches.

#include "instrument/ui/icons/icon_seam.h"

#include <gtest/gtest.h>

#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "framework/ui/testing/ui_harness.h"
#include "instrument/ui/icons/draw.h"
#include "instrument/ui/icons/icon_set.h"
#include "instrument/ui/theme/theme.h"

namespace dobrix::icons {
namespace {

TEST(IconSeam, AFailedTextIsReportedOnceThenDrawsNothing) {
  const Icon sine{0, 0};
  seam::replace_text(sine, "");
  varne::testing::UiHarness h;
  const auto draw_once = [&] {
    h.frame([&](varne::Ui& ui) { draw(ui, {0, 0, 48, 24}, sine, theme::TEXT); });
  };

  ::testing::internal::CaptureStderr();
  draw_once();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "dobrix: ../../../../assets/icons/osc/sin.svg (icon missing viewBox)\n");
  EXPECT_TRUE(h.ops().empty());

  ::testing::internal::CaptureStderr();
  draw_once();
  draw_once();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_TRUE(h.ops().empty());
  EXPECT_TRUE(geometry(sine).strokes.empty());
  EXPECT_EQ(geometry(sine).size, (varne::Point{32, 16}));
}

TEST(IconSeam, ThreadsAskingAtOnceShareOneParse) {
  const Icon glide{1, 6};
  // A long text keeps the first parse busy while the other threads arrive.
  std::string path = "M0 0";
  for (int i = 1; i <= 20000; ++i)
    path += " L" + std::to_string(i % 32) + " " + std::to_string(i % 16);
  seam::replace_text(
      glide, "<svg viewBox=\"0 0 32 16\" stroke=\"currentColor\"><path d=\"" + path + "\"/></svg>");
  const std::uint64_t before = seam::parse_count();

  constexpr int kThreads = 8;
  std::latch start(kThreads);
  std::vector<const Geom*> seen(kThreads, nullptr);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      start.arrive_and_wait();
      seen[static_cast<std::size_t>(t)] = &geometry(glide);
    });
  }
  for (std::thread& t : threads) t.join();

  EXPECT_EQ(seam::parse_count() - before, 1u);
  for (const Geom* g : seen) EXPECT_EQ(g, seen[0]);
  ASSERT_EQ(seen[0]->strokes.size(), 1u);  // the replacement, not the embedded text
  EXPECT_EQ(seen[0]->strokes[0].points.size(), 20001u);
}

}  // namespace
}  // namespace dobrix::icons
