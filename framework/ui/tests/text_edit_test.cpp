#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/ui/testing/ui_harness.h"
#include "framework/ui/widget_id.h"

namespace varne {
namespace {

using testing::UiHarness;

const WidgetId kField = WidgetId::of("test-field").with("typed");
const WidgetId kCover = WidgetId::of("test-cover");
constexpr Rect kFieldRect{10, 10, 200, 40};

// A text field over `text`, with an optional rectangle registered after it.
struct Field {
  std::string text;
  TextEditStyle style;
  std::optional<Rect> cover;
  TextEditResponse response;
  Response cover_response;

  void frame(UiHarness& h) {
    h.frame([&](Ui& ui) {
      response = ui.child(kFieldRect).text_edit(kField, text, style);
      if (cover) cover_response = ui.interact(kCover, *cover, Sense::click_only());
    });
  }
  // Runs frames until the queued events are all taken.
  void frames(UiHarness& h, int n) {
    for (int i = 0; i < n; ++i) frame(h);
  }
};

// Clicks into the field and types "12".
void focus_and_type(UiHarness& h, Field& f) {
  f.frame(h);
  h.click(50, 20);
  f.frame(h);
  EXPECT_TRUE(f.response.gained_focus);
  f.frame(h);
  EXPECT_TRUE(f.response.has_focus);
  h.text("12");
  f.frame(h);
  EXPECT_EQ(f.text, "12");
  EXPECT_TRUE(f.response.changed);
}

TEST(TextEdit, EscapeKeepsTheTypedText) {
  UiHarness h;
  Field f;
  focus_and_type(h, f);
  h.key(UiKey::Escape);
  f.frame(h);
  EXPECT_EQ(f.text, "12");
  EXPECT_TRUE(f.response.lost_focus);
  EXPECT_FALSE(f.response.has_focus);
  f.frames(h, 2);
  EXPECT_EQ(f.text, "12");
  EXPECT_FALSE(f.response.lost_focus);
}

TEST(TextEdit, EnterOrAClickElsewhereLosesTheFocus) {
  for (std::string how : {"enter", "click"}) {
    UiHarness h;
    Field f;
    focus_and_type(h, f);
    if (how == "enter") {
      h.key(UiKey::Enter);
    } else {
      h.click(300, 200);
    }
    f.frame(h);
    EXPECT_TRUE(f.response.lost_focus) << how;
    EXPECT_FALSE(f.response.has_focus) << how;
    EXPECT_EQ(f.text, "12") << how;
    f.frames(h, 2);
    EXPECT_FALSE(f.response.has_focus) << how;
    EXPECT_FALSE(f.response.lost_focus) << how;
  }
}

TEST(TextEdit, ARectRegisteredOverTheFieldKeepsThePress) {
  UiHarness h;
  Field f;
  f.cover = Rect{0, 0, 300, 100};
  f.frame(h);
  h.click(50, 20);
  f.frames(h, 2);
  EXPECT_TRUE(f.cover_response.clicked());
  EXPECT_FALSE(f.response.has_focus);
  EXPECT_FALSE(f.response.gained_focus);

  // A focused field loses the keyboard to a press on the cover.
  Field g;
  focus_and_type(h, g);
  g.cover = Rect{0, 0, 300, 100};
  g.frame(h);
  h.click(50, 20);
  g.frame(h);
  EXPECT_TRUE(g.response.lost_focus);
  g.frame(h);
  EXPECT_TRUE(g.cover_response.clicked());
  EXPECT_FALSE(g.response.has_focus);
}

TEST(TextEdit, AFocusRequestWithSelectAllReplacesTheText) {
  UiHarness h;
  Field f;
  f.text = "440";
  f.style.request_focus = true;
  f.style.select_all = true;
  f.frame(h);
  f.style.request_focus = false;
  bool gained = f.response.gained_focus;
  for (int i = 0; i < 3 && !f.response.has_focus; ++i) {
    f.frame(h);
    gained = gained || f.response.gained_focus;
  }
  EXPECT_TRUE(gained);
  ASSERT_TRUE(f.response.has_focus);
  h.text("9");
  f.frame(h);
  EXPECT_EQ(f.text, "9");
}

// Asks the field for the keyboard with its text selected, as a screen opening it does, and
// waits for the keyboard to arrive.
void open_selected(UiHarness& h, Field& f, std::string text) {
  f.text = std::move(text);
  f.style.request_focus = true;
  f.style.select_all = true;
  f.frame(h);
  f.style.request_focus = false;
  f.style.select_all = false;
  for (int i = 0; i < 3 && !f.response.has_focus; ++i) f.frame(h);
  ASSERT_TRUE(f.response.has_focus);
}

// The toolkit takes the request a frame late and keeps the last edit's cursor for a field that
// takes the keyboard again; the selection must come with the keyboard all the same.
TEST(TextEdit, ASecondOpeningAlsoReplacesTheText) {
  UiHarness h;
  Field f;
  open_selected(h, f, "440");
  h.text("9");
  f.frame(h);
  EXPECT_EQ(f.text, "9");
  h.key(UiKey::Enter);
  f.frames(h, 2);
  ASSERT_FALSE(f.response.has_focus);

  open_selected(h, f, "512");
  h.text("7");
  f.frame(h);
  EXPECT_EQ(f.text, "7");
}

TEST(TextEdit, AFilterRewritesEachEditInTheField) {
  UiHarness h;
  Field f;
  // Digits only, three at most.
  f.style.filter = [](std::string_view typed) {
    std::string kept;
    for (char c : typed) {
      if (c >= '0' && c <= '9' && kept.size() < 3) kept += c;
    }
    return kept;
  };
  f.frame(h);
  h.click(50, 20);
  f.frames(h, 2);
  ASSERT_TRUE(f.response.has_focus);
  h.text("1a2b3c4");
  f.frame(h);
  EXPECT_EQ(f.text, "123");
  // The field itself holds the rewritten text: later edits start from it.
  h.key(UiKey::Backspace);
  f.frame(h);
  EXPECT_EQ(f.text, "12");
  h.text("x5");
  f.frame(h);
  EXPECT_EQ(f.text, "125");
}

TEST(TextEdit, ACentredFieldIsAsWideAsItsText) {
  UiHarness h;
  Field f;
  f.text = "1";
  f.style.centered = true;
  f.frame(h);
  // The field sits in the middle of the region: its edges take no press.
  h.click(12, 20);
  f.frames(h, 3);
  EXPECT_FALSE(f.response.has_focus);
  h.click(105, 20);
  f.frames(h, 3);
  EXPECT_TRUE(f.response.has_focus);
}

}  // namespace
}  // namespace varne
