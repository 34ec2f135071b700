#include "instrument/ui/widgets/frame_text_widths.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/ui/testing/ui_harness.h"
#include "instrument/ui/theme/fonts.h"
#include "instrument/ui/theme/theme.h"
#include "instrument/ui/widgets/labels.h"

namespace dobrix::widgets {
namespace {

using varne::Ui;

// Kept widths are those `text_width` gives in the same frame, also after the scale or the fonts
// changed between frames.
TEST(FrameTextWidths, MatchTextWidthInEveryFrame) {
  varne::testing::UiHarness h;
  const std::vector<std::string> words = {"kit folder 12", "", "▼ >", "kit folder 12"};
  const auto same_as_text_width = [&](const std::string& what) {
    h.frame([&](Ui& ui) {
      FrameTextWidths at14(ui, 14);
      FrameTextWidths at20(ui, 20);
      for (const std::string& word : words) {
        EXPECT_EQ(at14(word), text_width(ui, word, 14)) << what << ": " << word;
        EXPECT_EQ(at20(word), text_width(ui, word, 20)) << what << ": " << word;
        // A second instance in the frame reads the same table.
        EXPECT_EQ(FrameTextWidths(ui, 14)(word), text_width(ui, word, 14)) << what << ": " << word;
      }
    });
  };
  same_as_text_width("default fonts");
  theme::set_scale(0.5f);
  same_as_text_width("half scale");
  theme::set_scale(1.0f);
  same_as_text_width("full scale again");
  h.frame([](Ui& ui) { install_font(ui.context()); });
  for (int i = 0; i < 8; ++i) {
    h.advance(1.0);
    same_as_text_width("the editor's fonts, frame " + std::to_string(i));
  }
}

}  // namespace
}  // namespace dobrix::widgets
