/*
 * Checks that log messages reach a capture only while it is alive, with level, target and text
 * kept in order.
 */
#include "framework/utils/log.h"

#include <gtest/gtest.h>

#include <vector>

#include "framework/utils/testing/log_capture.h"

namespace varne {
namespace {

TEST(Log, MessagesReachTheInstalledSinkOnly) {
  log::warn("t", "before any sink");  // goes nowhere
  {
    testing::LogCapture capture;
    log::warn("varne_ui::editor", "w");
    log::error("varne_ui::renderer", "e");
    const std::vector<testing::LogCapture::Entry> expected = {
        {log::Level::Warn, "varne_ui::editor", "w"},
        {log::Level::Error, "varne_ui::renderer", "e"}};
    EXPECT_EQ(capture.entries(), expected);
  }
  // Exactly one entry shows that nothing logged earlier is replayed into a newly installed sink.
  testing::LogCapture later;
  log::warn("t", "x");
  EXPECT_EQ(later.entries().size(), 1u);
}

}  // namespace
}  // namespace varne
