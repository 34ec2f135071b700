/*
 * Checks how the font atlas picks, bakes and replaces fonts as a UI asks for them. A pass that
 * needs a size not yet baked draws with what is there and leaves the fonts pending, and a later
 * frame bakes them. Most tests therefore run frames until nothing is pending before they look at a
 * font. Fonts are looked up from inside a frame's body, where the context is in the middle of a
 * pass.
 */
#include "framework/ui/font_cache.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "framework/ui/editor_fonts.h"
#include "framework/ui/testing/ui_harness.h"
#include "imgui.h"

namespace varne {
namespace {

using testing::UiHarness;

// Runs frames of `body` until the atlas has what they ask for; the number of rebuilds.
int settle_fonts(UiHarness& h, const std::function<void(Ui&)>& body) {
  const std::uint64_t before = h.context().font_generation();
  // The first frame runs regardless, because nothing is pending until `body` has asked. The limit
  // of 64 ends the loop if the fonts never settle.
  for (int i = 0; i < 64 && (i == 0 || h.context().fonts_pending()); ++i) h.frame(body);
  return static_cast<int>(h.context().font_generation() - before);
}

TEST(FontAtlas, ASizeIsDrawnFromTheNearestBakedOneUntilTheNextPassBakesIt) {
  UiHarness h(400, 300, 2.0f);
  apply_editor_font(h.context(), std::nullopt);
  // An empty body settles the default size alone, so the 30 point size is still unbaked below.
  settle_fonts(h, [](Ui&) {});
  const FontId big{30.0f, FontFamily::monospace()};
  float baked = 0.0f;
  Point size;
  auto body = [&](Ui& ui) {
    baked = ui.context().font_for(big, "")->FontSize;
    size = ui.text_size("Dobrix", big);
  };
  const PassOutput& first = h.frame(body);
  EXPECT_FLOAT_EQ(baked, 28.0f);  // the default 14 points, at 2 pixels per point
  // A delay of zero asks for the next pass at once, and that pass does the baking.
  EXPECT_EQ(first.redraw_delay, std::chrono::nanoseconds(0));
  // Kept aside because the next frame overwrites `size`.
  const Point scaled = size;
  h.frame(body);
  // 30 points at 2 pixels per point.
  EXPECT_FLOAT_EQ(baked, 60.0f);
  EXPECT_FALSE(h.context().fonts_pending());
  // Drawn at its size either way: the stand-in is scaled.
  EXPECT_FLOAT_EQ(size.y, 30.0f);
  // Advances baked at 28 and at 60 pixels need not scale exactly, hence the tolerance of one
  // point.
  EXPECT_NEAR(size.x, scaled.x, 1.0f);
}

TEST(FontAtlas, FamiliesResolveByNameAndAnUnknownOneDrawsProportional) {
  UiHarness h;
  FontSet set = editor_font_set(jetbrains_mono());
  set.named["symbols"] = {"varne_symbols"};
  h.context().set_fonts(set);
  struct Case {
    FontFamily family;
    std::string first_font;
  };
  const std::vector<Case> cases = {
      {FontFamily::proportional(), "varne_default"},
      {FontFamily::monospace(), "varne_default"},
      {FontFamily::named("symbols"), "varne_symbols"},
      {FontFamily::named("no such family"), "varne_default"},
  };
  for (const Case& c : cases) {
    std::string name;
    settle_fonts(h, [&](Ui& ui) {
      name = ui.context().font_for({20.0f, c.family}, "")->ConfigData->Name;
    });
    // The baked name carries more text after a space, so the part before it is compared. Without a
    // space, the whole name is kept.
    EXPECT_EQ(name.substr(0, name.find(' ')), c.first_font) << c.family.name;
  }
}

TEST(FontAtlas, FontsFreeTypeCannotReadGiveWayToImGuisOwn) {
  UiHarness h;
  // Static, so that the bytes stay in place for as long as the context may read them.
  static const char kJunk[] = "not a font at all, just some bytes";
  FontSet set;
  set.entries.push_back({"junk", kJunk, {}});
  set.proportional = {"junk"};
  h.context().set_fonts(set);
  std::string name;
  settle_fonts(h, [&](Ui& ui) {
    name = ui.context().font_for({20.0f, FontFamily::proportional()}, "")->ConfigData->Name;
  });
  // ProggyClean is the font built into ImGui.
  EXPECT_NE(name.find("ProggyClean"), std::string::npos) << name;

  // New fonts are tried again.
  apply_editor_font(h.context(), std::nullopt);
  settle_fonts(h, [&](Ui& ui) {
    name = ui.context().font_for({20.0f, FontFamily::proportional()}, "")->ConfigData->Name;
  });
  EXPECT_EQ(name.substr(0, name.find(' ')), "varne_default");
}

TEST(FontAtlas, ATextFieldTakesItsHeightFromItsFont) {
  UiHarness h;
  apply_editor_font(h.context(), std::nullopt);
  std::string text = "12";
  TextEditStyle style;
  style.font = FontId{26.0f, FontFamily::monospace()};
  settle_fonts(h, [&](Ui& ui) {
    ui.child({10, 10, 200, 60}).text_edit(WidgetId::of("field"), text, style);
  });
  float height = 0.0f;
  float padding = 0.0f;
  h.frame([&](Ui& ui) {
    ui.child({10, 10, 200, 60}).text_edit(WidgetId::of("field"), text, style);
    // ImGui reports the size of the latest item, so this has to follow the text field directly.
    height = ImGui::GetItemRectSize().y;
    padding = ImGui::GetStyle().FramePadding.y;
  });
  // The height comes from the font plus the padding above and below it, not from the 60 given to
  // the child.
  EXPECT_FLOAT_EQ(height, 26.0f + 2.0f * padding);
}

}  // namespace
}  // namespace varne
