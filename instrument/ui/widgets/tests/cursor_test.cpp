/*
 * Checks how cursor requests made during a frame become one native cursor when `finish_cursor`
 * runs. Requests gather in `WANT_CURSOR`, where the highest code wins; finishing moves it to
 * `SHOWN_CURSOR` and clears it for the next frame. A recording cursor takes the place of the
 * native one and lists what was shown.
 */
#include "instrument/ui/widgets/cursor.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "framework/ui/cursor_icon.h"
#include "framework/ui/native_cursor.h"
#include "framework/ui/testing/ui_harness.h"
#include "instrument/ui/testing/recording_cursor.h"

namespace dobrix::widgets {
namespace {

using varne::CursorIcon;

struct CursorCase {
  std::string name;
  std::vector<std::vector<std::uint8_t>> frames;  // the requests of each frame, in order
  std::vector<CursorIcon> shown;                  // what the frames' ends show, in order
};

TEST(Cursor, HighestRequestOfTheFrameIsShownAndTheArrowOnceAfter) {
  const std::vector<CursorCase> cases = {
      {"text and value field", {{1, 2}}, {CursorIcon::ResizeHorizontal}},
      {"hand over both", {{1, 3, 2}}, {CursorIcon::PointingHand}},
      {"refusal over everything", {{5, 6, 4, 3, 2, 1}}, {CursorIcon::NotAllowed}},
      {"open hand", {{4}}, {CursorIcon::Grab}},
      {"closed hand", {{5, 1}}, {CursorIcon::Grabbing}},
      {"text", {{1}}, {CursorIcon::Text}},
      {"quiet after hand frames",
       {{3}, {3}, {}, {}},
       {CursorIcon::PointingHand, CursorIcon::PointingHand, CursorIcon::Default}},
      {"unknown code", {{9}}, {CursorIcon::Default}},
      {"never asked", {{}, {}}, {}},
  };
  // With requests 1, 3 and 2 the hand, 3, wins although it is not the last. In the case with two
  // quiet frames the first one brings back the arrow and the second shows nothing new.
  for (const CursorCase& c : cases) {
    // One recorder per case, so its list holds that case's icons alone.
    testing::RecordingCursor cursor;
    varne::testing::UiHarness h;
    h.frame([](varne::Ui&) {});
    for (const auto& requests : c.frames) {
      h.frame([&](varne::Ui& ui) {
        for (std::uint8_t code : requests) request_cursor(ui, code);
        finish_cursor();
      });
    }
    EXPECT_EQ(cursor.take(), c.shown) << c.name;
  }
}

TEST(Cursor, RequestSetsTheToolkitIconAndTheBytes) {
  testing::RecordingCursor cursor;
  varne::testing::UiHarness h;
  h.frame([](varne::Ui& ui) {
    request_cursor(ui, CURSOR_HAND);
    request_cursor(ui, CURSOR_TEXT);
  });
  // The toolkit's icon is the last request's; the native cursor takes the highest.
  EXPECT_EQ(h.cursor_icon(), CursorIcon::Text);
  EXPECT_EQ(WANT_CURSOR.load(), CURSOR_HAND);
  finish_cursor();
  EXPECT_EQ(WANT_CURSOR.load(), 0);
  EXPECT_EQ(SHOWN_CURSOR.load(), CURSOR_HAND);
  h.frame([](varne::Ui& ui) { request_cursor(ui, CURSOR_GRAB); });
  EXPECT_EQ(h.cursor_icon(), CursorIcon::Grab);
}

// Removing the native cursor has to follow the recorder's construction, or the recorder would
// still be in place. The shown code is updated all the same; only the call to a native cursor is
// left out.
TEST(Cursor, WithoutANativeCursorNothingIsShown) {
  testing::RecordingCursor quiet;
  varne::install_native_cursor(nullptr);
  varne::testing::UiHarness h;
  h.frame([](varne::Ui& ui) {
    request_cursor(ui, CURSOR_REFUSED);
    finish_cursor();
  });
  EXPECT_EQ(SHOWN_CURSOR.load(), CURSOR_REFUSED);
  EXPECT_TRUE(quiet.take().empty());
}

}  // namespace
}  // namespace dobrix::widgets
