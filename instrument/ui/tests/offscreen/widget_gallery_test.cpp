// The editor's widgets as the screens show them, painted off screen at scale 1 into
// build/instrument/ui/widgets.png: toggles, selector faces, a group title, an open list menu with
// oscillator icons and a checked row under the pointer.

#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/ui/paint_op.h"
#include "framework/ui/painter.h"
#include "framework/ui/testing/ui_harness.h"
#include "instrument/ui/theme/fonts.h"
#include "instrument/ui/theme/theme.h"
#include "instrument/ui/view/view.h"
#include "instrument/ui/widgets/buttons.h"
#include "instrument/ui/widgets/icon_choice.h"
#include "instrument/ui/widgets/labels.h"
#include "instrument/ui/widgets/list_menu.h"
#include "instrument/ui/widgets/menu_node.h"
#include "instrument/ui/widgets/tree_memory.h"
#include "instrument/ui/widgets/tree_menu.h"
#include "instrument/ui/widgets/typed_field.h"
#include "instrument/ui/widgets/value_fill.h"

// A namespace of its own: the gallery binary compiles its files together.
namespace dobrix::widget_gallery {
namespace {

using varne::Color32;
using varne::Rect;
using varne::Ui;
using varne::WidgetId;

// The canvas size in layout units. The harness runs at scale 1, so the PNG must come out at 1000
// by 660 pixels, and the test compares its width and height with these two constants.
constexpr float kWidth = 1000.0f;
constexpr float kHeight = 660.0f;
// The colour arrays count from zero, so index 1 is oscillator 2. The test later looks for this
// same colour in the pixels of the checked menu row.
constexpr Color32 kOsc2 = theme::OSC_COLORS[1];
constexpr Color32 kOsc3 = theme::OSC_COLORS[2];

// Where the gallery's open list menu stands.
constexpr Rect kWaveAnchor{24, 384, 204, 410};

// Builds the nine rows of the wave menu. The loop index doubles as the icon number, so the order
// of the names has to match the order of the oscillator icons. Row 6, "wav", gets false in its
// fourth field, and row 3, "tri", is the checked row whose text the test searches for.
std::vector<widgets::MenuItem> wave_items() {
  const char* names[] = {"sin", "sqr", "saw", "tri", "white", "pink", "wav", "phy", "phx"};
  std::vector<widgets::MenuItem> items;
  for (std::uint8_t i = 0; i < 9; ++i) {
    items.push_back({names[i], widgets::ICONS_OSC, i, i != 6, i == 3});
  }
  return items;
}

// Where the gallery's tree menu stands.
constexpr Rect kKitAnchor{500, 48, 640, 74};

// Kit folders with bank-number prefixes, one dimmed; the trail opens "Factory", then "Acoustic".
std::vector<widgets::MenuNode> kit_nodes() {
  using widgets::MenuNode;
  // Makes a node without children. A folder starts as a leaf too and becomes a folder once its
  // children are assigned.
  const auto leaf = [](std::string label, std::string prefix = {}) {
    MenuNode n;
    n.label = std::move(label);
    n.prefix = std::move(prefix);
    return n;
  };
  MenuNode acoustic = leaf("Acoustic");
  acoustic.children = {leaf("Studio Kit", "012 "), leaf("Brush Kit", "013 "),
                       leaf("Room Kit", "014 ")};
  // This has to come before the factory folder is put together, because the braced list there
  // copies the node. A mark set on the local variable afterwards would not reach the tree.
  acoustic.children[1].checked = true;
  MenuNode electronic = leaf("Electronic");
  electronic.children = {leaf("808 Kit", "020 "), leaf("909 Kit", "021 ")};
  MenuNode factory = leaf("Factory");
  factory.children = {electronic, acoustic, leaf("Noise Kit", "030 ")};
  // Index 2 is "Noise Kit", after the two folders.
  factory.children[2].dimmed = true;
  MenuNode user = leaf("User");
  user.children = {leaf("My Kit", "100 ")};
  MenuNode old = leaf("Old folder (missing)");
  old.dimmed = true;
  old.enabled = false;
  // The order here gives the stored trail its meaning: in {1, 1} the first 1 picks "Factory" in
  // this list, and the second picks "Acoustic" among the children of "Factory".
  return {leaf("Init Kit", "000 "), factory, user, old};
}

// A value field: its bar, then its text centred over it.
void value_field(Ui& ui, const Rect& r, Color32 color, std::int32_t value, std::int32_t min,
                 std::int32_t max) {
  widgets::value_fill_i32(ui, r, color, value, min, max);
  // The text goes on after the bar so that the bar cannot cover it. It is centred on the middle of
  // the rectangle: {24, 208, 204, 234} puts it at (114, 221).
  ui.painter().text_aligned({(r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2}, varne::Align::Center,
                            varne::Align::Center, theme::TEXT, std::to_string(value),
                            widgets::mono_font(20));
}

// Paints one whole frame of the gallery, background first, so everything after it lies on top. The
// test calls it once per frame with fresh true on the first call only, and the flag goes on to the
// wave menu.
void draw_gallery(Ui& ui, View& view, bool fresh) {
  varne::Painter p = ui.painter();
  p.rect_filled(ui.rect(), theme::PANEL);

  widgets::group_title(ui, {24, 16, 460, 40}, "BUTTONS", theme::TEXT);
  widgets::toggle(ui, WidgetId::of("gallery-on"), {24, 48, 124, 74}, "[on]", true, kOsc2);
  widgets::toggle(ui, WidgetId::of("gallery-off"), {140, 48, 240, 74}, "[off]", false, kOsc2);
  widgets::face(ui, {24, 90, 204, 116}, "sin", widgets::ICONS_OSC, 0, false, false, kOsc2);
  widgets::face(ui, {220, 90, 460, 116}, "LP24", widgets::ICONS_NONE, 0, true, false, kOsc3);
  widgets::face(ui, {24, 130, 204, 156}, "ramp", widgets::ICONS_LFO, 2, false, true, kOsc3);
  widgets::label_bold(ui, {220, 130, 460, 156}, "Dobrix", theme::TEXT, 20);

  widgets::group_title(ui, {24, 176, 460, 200}, "VALUES", theme::TEXT);
  // The three integer fields cover a positive and a negative value in a range around zero, then a
  // range that starts at zero.
  value_field(ui, {24, 208, 204, 234}, kOsc2, 30, -50, 50);
  value_field(ui, {220, 208, 400, 234}, kOsc2, -20, -50, 50);
  value_field(ui, {24, 244, 204, 270}, kOsc3, 90, 0, 127);
  // The float field is put together by hand because value_field takes integers and prints the bare
  // number. The text point (310, 257) is the middle of this rectangle.
  widgets::value_fill_f32(ui, {220, 244, 400, 270}, kOsc3, 1000.0f, 20.0f, 20000.0f);
  ui.painter().text_aligned({310, 257}, varne::Align::Center, varne::Align::Center, theme::TEXT,
                            "1000 Hz", widgets::mono_font(20));
  // The id must equal the one the test stores in view.typing, since that is what ties the typed
  // text "-12.5" to this field.
  widgets::typed_field(ui, view, WidgetId::of("gallery-typed"), {24, 280, 204, 306}, theme::TEXT);

  widgets::group_title(ui, {24, 352, 460, 376}, "OSC 2 WAVE", kOsc2);
  widgets::face(ui, kWaveAnchor, "tri", widgets::ICONS_OSC, 3, false, false, kOsc2);
  // The anchor, items, row limit, font size and last flag repeat those of the menu_rect call in
  // the test. If one side changes alone, the pointer position and the sampled pixels no longer fit
  // the menu drawn here.
  widgets::menu(ui, kWaveAnchor, wave_items(), kOsc2, fresh, widgets::MenuFontSize{20},
                widgets::MenuRows{12}, false);

  widgets::face(ui, kKitAnchor, "Brush Kit", widgets::ICONS_NONE, 0, false, false, theme::TEXT);
  // The trail has to be stored before menu_tree runs, so that the open folders are in place when
  // the tree is drawn in this frame.
  widgets::store_trail(ui, {1, 1});
  widgets::menu_tree(ui, kKitAnchor, kit_nodes(), kOsc3, widgets::MenuFontSize{14}, false,
                     widgets::MenuRows{10}, false, true, false);
}

// Draws the gallery until the fonts are ready, then checks the picture in two ways: the list of
// paint operations tells where the checked row's text is, and the decoded PNG tells which colours
// ended up there.
TEST(WidgetGallery, EveryWidgetAtScaleOne) {
  unsetenv("DISPLAY");
  // Set explicitly, so that the layout does not depend on a scale left by another test in the same
  // binary.
  theme::set_scale(1.0f);
  varne::testing::UiHarness h(kWidth, kHeight, 1.0f);
  // The font goes in during a frame of its own, before the next frame asks for the menu's size.
  h.frame([](Ui& ui) { install_font(ui.context()); });
  // The pointer rests on the menu's "saw" row, which shows its highlight.
  Rect menu;
  h.frame([&](Ui& ui) {
    menu = widgets::menu_rect(ui, kWaveAnchor, wave_items(), widgets::MenuRows{12},
                              widgets::MenuFontSize{20}, false);
  });
  // The offsets are a 4 unit inset, two rows of 26 above, and 13 for half a row: 4 + 52 + 13 = 69
  // below the menu's top, the middle of row 2.
  h.move(menu.x0 + 40, menu.y0 + 4 + 2 * 26 + 13);
  View view;
  view.typing = WidgetId::of("gallery-typed");
  view.typed_text = "-12.5";
  view.typing_fresh = true;
  bool fresh = true;
  // Runs at least two frames, so that one is drawn with fresh false, then goes on while fonts are
  // still loading, up to 64 frames. The operations and the snapshot read below come from the last
  // frame.
  for (int i = 0; i < 64 && (i < 2 || h.context().fonts_pending()); ++i) {
    h.advance(0.25);
    h.frame([&](Ui& ui) { draw_gallery(ui, view, fresh); });
    fresh = false;
  }
  // Tells a loop that ended because the fonts arrived from one that ran out of frames.
  ASSERT_FALSE(h.context().fonts_pending());

  std::optional<Rect> checked;
  for (const varne::PaintOp& op : h.ops()) {
    // The closed face draws "tri" as well, so the label alone is not enough. The height test keeps
    // only text that starts below the menu's top edge.
    if (op.kind == varne::PaintOp::Kind::Text && op.text == "tri" && op.rect.y0 > menu.y0) {
      checked = op.rect;
    }
  }
  ASSERT_TRUE(checked);

  const std::filesystem::path png = std::filesystem::path(VARNE_TEST_OUTPUT_DIR) / "widgets.png";
  // Removes the picture of an earlier run, so a stale file cannot satisfy the checks if nothing
  // new is written.
  std::filesystem::remove(png);
  ASSERT_TRUE(h.snapshot_png(png));
  int w = 0;
  int height = 0;
  int channels = 0;
  // The 4 asks for RGBA whatever the file holds, which is why the reader below can step four bytes
  // per pixel. The buffer belongs to stb and goes back through stbi_image_free.
  std::unique_ptr<stbi_uc, void (*)(void*)> pixels(
      stbi_load(png.c_str(), &w, &height, &channels, 4), stbi_image_free);
  ASSERT_NE(pixels, nullptr);
  ASSERT_EQ(w, static_cast<int>(kWidth));
  ASSERT_EQ(height, static_cast<int>(kHeight));
  // Pixels lie row by row: at width 1000, (10, 2) starts at byte (2 * 1000 + 10) * 4 = 8040. Alpha
  // is ignored.
  const auto at = [&](int x, int y) {
    const stbi_uc* px = pixels.get() + (y * w + x) * 4;
    return Color32::rgb(px[0], px[1], px[2]);
  };
  // Inside the panel, right of every label and icon, below the highlighted row.
  EXPECT_EQ(at(static_cast<int>(menu.x1) - 4, static_cast<int>(menu.y1) - 20),
            Color32::rgb(0x22, 0x22, 0x22));
  // The checked row's text is drawn in the accent colour.
  int accent = 0;
  // At scale 1 the text rectangle can be used directly as pixel coordinates. The loop counts
  // pixels within 3 of the accent in each channel. Glyph edges blend with the background, so the
  // test asks for more than 10 matches, not for a filled area.
  for (int y = static_cast<int>(checked->y0); y < static_cast<int>(checked->y1); ++y) {
    for (int x = static_cast<int>(checked->x0); x < static_cast<int>(checked->x1); ++x) {
      const Color32 c = at(x, y);
      accent += std::abs(c.r - kOsc2.r) <= 3 && std::abs(c.g - kOsc2.g) <= 3 &&
                std::abs(c.b - kOsc2.b) <= 3;
    }
  }
  EXPECT_GT(accent, 10);
}

}  // namespace
}  // namespace dobrix::widget_gallery
