/*
 * Drives typed_field through a UI harness and checks how an entry begins, ends and stays apart
 * from other fields. A test marks the field as typing in a View, runs frames so that the entry
 * takes the keyboard, then queues input and reads the outcome of the next frame. The View carries
 * the state between frames: which field is typing, its text and whether the entry is new.
 */
#include "instrument/ui/widgets/typed_field.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "framework/ui/testing/ui_harness.h"
#include "framework/ui/ui_key.h"
#include "framework/ui/ui_pass.h"
#include "instrument/ui/theme/theme.h"
#include "instrument/ui/view/view.h"
#include "instrument/ui/widgets/typed_outcome.h"

namespace dobrix::widgets::typed_field_tests {
namespace {

using varne::Ui;
using varne::UiKey;
using varne::WidgetId;
using varne::testing::UiHarness;
using Code = TypedOutcome::Code;

constexpr varne::Rect kTypedRect{50, 20, 150, 46};
const WidgetId kTypedId = WidgetId::of("test-typed");

// A field being typed into since this frame, as a screen starts it on StartTyping.
struct Typing {
  UiHarness h;
  View view;
  TypedOutcome outcome;

  explicit Typing(std::string seed) {
    // These three values start an entry together: the field's id, its seed text and the fresh
    // flag, which the first frame clears.
    view.typing = kTypedId;
    view.typed_text = std::move(seed);
    view.typing_fresh = true;
  }
  void frame() {
    h.frame([&](Ui& ui) {
      outcome = typed_field(ui, view, kTypedId, kTypedRect, theme::TEXT);
    });
  }
};

// The entry takes the keyboard with the seed selected: typing replaces it.
void type_12(Typing& t) {
  t.frame();
  EXPECT_FALSE(t.view.typing_fresh);
  t.frame();
  t.frame();
  t.h.text("12");
  t.frame();
  // Had the seed not been selected, the typed text would have joined it, giving something like
  // \"6412\".
  EXPECT_EQ(t.view.typed_text, "12");
  EXPECT_EQ(t.outcome.code, Code::Editing);
}

TEST(TypedField, EndsOnEscapeEnterOrFocusLoss) {
  struct Case {
    std::string name;
    std::function<void(UiHarness&)> input;
    TypedOutcome outcome;
  };
  // Escape wins when it arrives in the same frame as Enter. The click at (300, 200) lies outside
  // the field's rectangle and commits just as Enter does.
  const std::vector<Case> cases = {
      {"Escape", [](UiHarness& h) { h.key(UiKey::Escape); }, {Code::Cancelled, {}}},
      {"Enter", [](UiHarness& h) { h.key(UiKey::Enter); }, {Code::Committed, "12"}},
      {"click elsewhere", [](UiHarness& h) { h.click(300, 200); }, {Code::Committed, "12"}},
      {"Escape and Enter together",
       [](UiHarness& h) { h.keys_together({UiKey::Enter, UiKey::Escape}); },
       {Code::Cancelled, {}}},
  };
  for (const Case& c : cases) {
    Typing t("64");
    type_12(t);
    c.input(t.h);
    t.frame();
    EXPECT_EQ(t.outcome, c.outcome) << c.name;
    EXPECT_EQ(t.view.typing, std::nullopt) << c.name;
    // A cancel leaves the text as typed; the caller ignores it.
    EXPECT_EQ(t.view.typed_text, "12") << c.name;
    // The outcome is reported for one frame only; the next already answers NotTyping.
    t.frame();
    EXPECT_EQ(t.outcome.code, Code::NotTyping) << c.name;
  }
}

// Typing into the same field again in one editor replaces the new seed too.
TEST(TypedField, ASecondEntryReplacesItsSeed) {
  Typing t("64");
  type_12(t);
  t.h.key(UiKey::Enter);
  t.frame();
  ASSERT_EQ(t.outcome.code, Code::Committed);

  // The same harness and View go on, so anything the first entry left behind would show here.
  t.view.typing = kTypedId;
  t.view.typed_text = "30";
  t.view.typing_fresh = true;
  for (int i = 0; i < 3; ++i) t.frame();
  t.h.text("7");
  t.frame();
  EXPECT_EQ(t.view.typed_text, "7");
  EXPECT_EQ(t.outcome.code, Code::Editing);
}

TEST(TypedField, AnotherFieldIsNotTyping) {
  Typing t("64");
  t.view.typing = WidgetId::of("test-other");
  t.frame();
  EXPECT_EQ(t.outcome.code, Code::NotTyping);
  // The flag has to survive, since it belongs to the field that is typing.
  EXPECT_TRUE(t.view.typing_fresh);
}

}  // namespace
}  // namespace dobrix::widgets::typed_field_tests
