/*
 * Checks the installed fonts by running frames in a UI harness: the families and colours, which
 * font supplies a glyph, FairfaxHD's offset, text widths and the pace of atlas rebuilds. Fonts
 * installed in one frame draw only from the next pass, and glyphs appear once the atlas has baked
 * them, so the tests install first and then run frames until nothing is pending. Where a glyph
 * comes from is decided by copying its pixels out of the atlas and comparing them with those from
 * a harness reduced to a single font.
 */
#include "instrument/ui/theme/fonts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/ui/context_scope.h"
#include "framework/ui/font_set.h"
#include "framework/ui/paint_op.h"
#include "framework/ui/testing/ui_harness.h"
#include "imgui.h"
#include "instrument/ui/theme/theme.h"

namespace dobrix {
namespace {

using varne::FontFamily;
using varne::FontId;
using varne::FontSet;
using varne::Ui;
using varne::testing::UiHarness;

const FontFamily kMono = FontFamily::monospace();
const FontFamily kBold = FontFamily::named("KodeMonoBold");

// Runs frames drawing `body` until the atlas has all they ask for (a second at most).
void settle(UiHarness& h, const std::function<void(Ui&)>& body) {
  for (int i = 0; i < 64; ++i) {
    h.frame(body);
    if (!h.context().fonts_pending()) return;
  }
  // This records a failure without stopping the test, so the caller goes on with whatever the last
  // frame left.
  ADD_FAILURE() << "the fonts never settled";
}

// A harness whose context has the editor's fonts.
void install(UiHarness& h) {
  // This frame only hands the fonts over, so a caller needs at least one more before it looks at
  // glyphs.
  h.frame([](Ui& ui) { install_font(ui.context()); });
}

// A baked glyph as the atlas holds it: its advance, size and coverage bitmap (where it sits
// vertically depends on the first font of its family, so that is left out).
struct GlyphImage {
  float advance = 0.0f;
  float width = 0.0f;
  float height = 0.0f;
  // One byte per pixel, row after row from the top, without the atlas's padding between rows.
  std::vector<unsigned char> alpha;
  // Floats and pixels are compared exactly, so two images can match only when baked at the same
  // pixel size.
  bool operator==(const GlyphImage&) const = default;
};

// A baked glyph and its picture.
struct BakedGlyph {
  ImFontGlyph glyph;
  GlyphImage image;
};

// Reads the atlas of the current ImGui context, so it has to run inside a frame of the harness
// that owns the glyph.
GlyphImage image_of(const ImFontGlyph& g) {
  GlyphImage image{g.AdvanceX, g.X1 - g.X0, g.Y1 - g.Y0, {}};
  unsigned char* pixels = nullptr;
  int width = 0;
  int height = 0;
  ImGui::GetIO().Fonts->GetTexDataAsAlpha8(&pixels, &width, &height);
  // Texture coordinates are fractions of the atlas size. Rounding, not truncating, keeps a product
  // such as 36.9999 from landing one pixel short of column 37.
  const int u0 = static_cast<int>(std::lround(g.U0 * width));
  const int u1 = static_cast<int>(std::lround(g.U1 * width));
  const int v0 = static_cast<int>(std::lround(g.V0 * height));
  const int v1 = static_cast<int>(std::lround(g.V1 * height));
  for (int y = v0; y < v1; ++y) {
    // Rows of the whole atlas are `width` bytes apart, so each step copies just the glyph's
    // columns u0 up to, but not including, u1.
    image.alpha.insert(image.alpha.end(), pixels + y * width + u0, pixels + y * width + u1);
  }
  return image;
}

// A character as text and as its code point.
struct Char {
  std::string utf8;
  ImWchar code = 0;
};
const Char kDown{"▼", 0x25BC};
const Char kArrow{"→", 0x2192};
const Char kA{"A", 'A'};

// The glyph that draws `c` in `font` once the atlas holds the font at its size; none when no font
// of the family has one.
std::optional<BakedGlyph> glyph(UiHarness& h, const FontId& font, const Char& c) {
  std::optional<BakedGlyph> box;
  auto body = [&](Ui& ui) {
    ImFont* im = ui.context().font_for(font, c.utf8);
    // The lookup without fallback gives null for a missing character; the ordinary one would
    // return the replacement glyph and hide the gap.
    const ImFontGlyph* g = im->FindGlyphNoFallback(c.code);
    // Cleared in each frame so that the result comes from the last, settled frame and not from an
    // earlier one.
    box.reset();
    // Copied by value, since a rebuild of the atlas discards the glyph behind the pointer.
    if (g != nullptr) box = BakedGlyph{*g, image_of(*g)};
  };
  settle(h, body);
  return box;
}

// A harness with only the named font of the editor's set in the monospace family.
std::optional<BakedGlyph> glyph_of_one(std::string_view name, const FontId& font, const Char& c,
                                       float pixels_per_point = 1.0f,
                                       std::optional<varne::FontTweak> tweak = {}) {
  UiHarness h(400, 300, pixels_per_point);
  install(h);
  FontSet set;
  // The entry is copied from the installed set, so it keeps its installed tweak unless the caller
  // gives another. The name must be in that set, as the result of the search is dereferenced at
  // once.
  varne::FontEntry entry = *h.context().fonts()->find(name);
  if (tweak) entry.tweak = *tweak;
  set.entries = {entry};
  // Only the monospace family receives the font, so `font` must name that family, even when the
  // font under test is the bold one.
  set.monospace = {std::string(name)};
  h.context().set_fonts(set);
  return glyph(h, font, c);
}

TEST(ThemeFonts, InstallsTheFamiliesAndTheDarkVisuals) {
  UiHarness h;
  bool before = true;
  bool after = false;
  h.frame([&](Ui& ui) {
    // Read before the install in the same frame, to show that the bold family is not there by
    // default.
    before = widgets::wordmark_font(ui.context());
    install_font(ui.context());
  });
  // A second frame is needed because the new fonts count only from the next pass.
  h.frame([&](Ui& ui) { after = widgets::wordmark_font(ui.context()); });
  EXPECT_FALSE(before);
  EXPECT_TRUE(after);

  const FontSet& set = *h.context().fonts();
  const std::vector<std::string> standard = {"KodeMono", "FairfaxHD"};
  EXPECT_EQ(set.proportional, standard);
  EXPECT_EQ(set.monospace, standard);
  const std::map<std::string, std::vector<std::string>, std::less<>> named = {
      {"KodeMonoBold", {"KodeMonoBold", "FairfaxHD"}}};
  EXPECT_EQ(set.named, named);
  ASSERT_EQ(set.entries.size(), 3u);
  EXPECT_EQ(set.find("KodeMono")->tweak, varne::FontTweak{});
  EXPECT_EQ(set.find("KodeMonoBold")->tweak, varne::FontTweak{});
  // The 1.75 is written out, so changing FAIRFAX_HD_OFFSET makes this fail.
  EXPECT_EQ(set.find("FairfaxHD")->tweak, (varne::FontTweak{1.0f, 0.0f, 1.75f}));

  // ImGui::GetStyle reads the current context, which has to be the harness's while the colours are
  // checked outside a frame.
  varne::ContextScope scope(h.context().imgui());
  const ImVec4* colors = ImGui::GetStyle().Colors;
  // A separate style filled with ImGui's dark colours gives the reference for entries the editor
  // leaves alone.
  ImGuiStyle dark;
  ImGui::StyleColorsDark(&dark);
  const ImU32 text = IM_COL32(0xee, 0xee, 0xee, 255);
  const ImU32 fill = IM_COL32(0x22, 0x22, 0x22, 255);
  const std::vector<std::pair<ImGuiCol, ImU32>> cases = {
      {ImGuiCol_Text, text},
      {ImGuiCol_WindowBg, fill},
      {ImGuiCol_ChildBg, fill},
      {ImGuiCol_PopupBg, fill},
      {ImGuiCol_FrameBg, fill},
      {ImGuiCol_FrameBgHovered, fill},
      {ImGuiCol_FrameBgActive, fill},
      // Everything else is ImGui's dark look: buttons keep their own colours.
      {ImGuiCol_Button, ImGui::ColorConvertFloat4ToU32(dark.Colors[ImGuiCol_Button])},
      {ImGuiCol_HeaderActive, ImGui::ColorConvertFloat4ToU32(dark.Colors[ImGuiCol_HeaderActive])},
  };
  for (auto [col, expected] : cases) {
    // Compared as packed 8-bit colours, so small differences between the float components do not
    // matter.
    EXPECT_EQ(ImGui::ColorConvertFloat4ToU32(colors[col]), expected)
        << ImGui::GetStyleColorName(col);
  }
}

TEST(ThemeFonts, EachGlyphComesFromTheFirstFontThatHasIt) {
  UiHarness h;
  install(h);
  struct Case {
    Char text;
    FontFamily family;
    std::string_view from;
    std::string_view not_from;
  };
  const std::vector<Case> cases = {
      {kDown, kMono, "FairfaxHD", "KodeMono"},     {kArrow, kMono, "KodeMono", "FairfaxHD"},
      {kA, kMono, "KodeMono", "FairfaxHD"},        {kA, kBold, "KodeMonoBold", "KodeMono"},
      {kDown, kBold, "FairfaxHD", "KodeMonoBold"},
  };
  // Each case bakes the character through the family, then alone from the font that should supply
  // it and alone from one that should not.
  for (const Case& c : cases) {
    const FontId font{20.0f, c.family};
    std::optional<BakedGlyph> drawn = glyph(h, font, c.text);
    ASSERT_TRUE(drawn) << c.text.utf8;
    std::optional<BakedGlyph> from = glyph_of_one(c.from, {20.0f, kMono}, c.text);
    std::optional<BakedGlyph> other = glyph_of_one(c.not_from, {20.0f, kMono}, c.text);
    ASSERT_TRUE(from) << c.text.utf8 << " " << c.from;
    EXPECT_EQ(drawn->image, from->image) << c.text.utf8 << " " << c.from;
    // The other font may lack the character altogether. If it has it, its picture must differ, or
    // the match above would not tell the two fonts apart.
    EXPECT_TRUE(!other || other->image != drawn->image) << c.text.utf8 << " " << c.not_from;
  }
}

TEST(ThemeFonts, FairfaxHdSitsLowerByItsOffsetInPointsAtEveryScale) {
  struct Case {
    float pixels_per_point;
    float scale;
  };
  for (Case c : {Case{1.0f, 1.0f}, Case{1.0f, 0.5f}, Case{2.0f, 1.0f}, Case{2.0f, 0.75f}}) {
    // The UI scale changes the font size but must not change the offset: at two pixels per point
    // the shift is 3.5 pixels at scale 1 and at 0.75.
    const FontId font{20.0f * c.scale, kMono};
    std::optional<BakedGlyph> moved = glyph_of_one("FairfaxHD", font, kDown, c.pixels_per_point);
    // The same font with a default tweak is the baseline, so the difference in position is the
    // offset alone.
    std::optional<BakedGlyph> level =
        glyph_of_one("FairfaxHD", font, kDown, c.pixels_per_point, varne::FontTweak{});
    ASSERT_TRUE(moved && level);
    // In the atlas's pixels: 1.75 points times the pixels per point, whatever the UI scale.
    EXPECT_FLOAT_EQ(moved->glyph.Y0 - level->glyph.Y0, 1.75f * c.pixels_per_point)
        << c.pixels_per_point << " " << c.scale;
    // The offset is vertical only.
    EXPECT_FLOAT_EQ(moved->glyph.X0, level->glyph.X0);
  }
}

TEST(ThemeFonts, AGlyphTheAtlasLacksIsDrawnAfterOneRebuild) {
  UiHarness h;
  install(h);
  const FontId font{20.0f, kMono};
  const ImWchar nichi = 0x65E5;
  const ImWchar hon = 0x672C;
  // Starts true, so the later false can only come from the body's own lookup.
  bool had = true;
  auto body = [&](Ui& ui) {
    ImFont* im = ui.context().font_for(font, "日本");
    had = im->FindGlyphNoFallback(nichi) != nullptr && im->FindGlyphNoFallback(hon) != nullptr;
    ui.painter().text(10, 10, theme::TEXT, "日本", font);
  };
  // Bakes the font at this size first, so that the two ideographs are all the next frame lacks and
  // the generation counts only their rebuild.
  settle(h, [&](Ui& ui) { ui.painter().text(10, 10, theme::TEXT, "ab", font); });
  const std::uint64_t generation = h.context().font_generation();

  const varne::PassOutput& first = h.frame(body);
  EXPECT_FALSE(had);
  ASSERT_TRUE(first.redraw_delay);
  // The delay is in nanoseconds: at most a quarter of a second, in step with four rebuilds a
  // second.
  EXPECT_LE(first.redraw_delay->count(), 250'000'000);
  // The text is painted in full even while its glyphs are missing.
  ASSERT_EQ(h.ops().size(), 1u);
  EXPECT_EQ(h.ops()[0].text, "日本");
  EXPECT_EQ(h.ops()[0].font, font);

  // The next pass the clock allows rebuilds once, and draws the glyphs.
  h.advance(first.redraw_delay->count() * 1e-9);
  h.frame(body);
  EXPECT_TRUE(had);
  // Both characters arrive in the same rebuild, not one each.
  EXPECT_EQ(h.context().font_generation(), generation + 1);
  EXPECT_FALSE(h.context().fonts_pending());
}

TEST(ThemeFonts, TextsAtHalfTheScaleAreHalfAsWide) {
  for (const FontFamily& family : {FontFamily::proportional(), kMono, kBold}) {
    for (float pixels_per_point : {1.0f, 2.0f}) {
      UiHarness h(400, 300, pixels_per_point);
      install(h);
      auto width = [&](float scale) {
        float w = 0.0f;
        // The sample ends in a character KodeMono lacks, so the fallback font's width is measured
        // as well. The width kept is that of the last frame, when all glyphs are baked.
        settle(h, [&](Ui& ui) { w = ui.text_size("Dobrix kit 12 ▼", {20.0f * scale, family}).x; });
        return w;
      };
      const float full = width(1.0f);
      const float half = width(0.5f);
      // Without this, two widths of zero would pass the comparison below.
      EXPECT_GT(full, 100.0f);
      // Within a device pixel.
      EXPECT_NEAR(half * pixels_per_point, full * pixels_per_point / 2.0f, 1.0f)
          << family.name << " " << pixels_per_point;
    }
  }
}

TEST(ThemeFonts, AScaleMovingEveryFrameRebuildsAtMostFourTimesASecond) {
  UiHarness h;
  install(h);
  float scale = 1.0f;
  auto body = [&](Ui& ui) {
    // Two sizes in two families, so every change of scale asks for four new fonts at once.
    for (float size : {15.0f, 20.0f}) {
      ui.painter().text(10, 10, theme::TEXT, "Dobrix", {size * scale, kMono});
      ui.painter().text(10, 40, theme::TEXT, "Dobrix", {size * scale, kBold});
    }
  };
  settle(h, body);
  const std::uint64_t before = h.context().font_generation();
  const double start = h.time();
  int frames = 0;
  // Measured on the harness's clock, which its frames move forward, not in real time.
  while (h.time() - start < 1.0) {
    scale = 0.5f + 0.01f * static_cast<float>(frames++);
    h.frame(body);
  }
  // Four a second allows one rebuild at the start and four more by the end, hence five at most. At
  // least two shows that the fonts still follow while the scale keeps moving.
  const std::uint64_t rebuilds = h.context().font_generation() - before;
  EXPECT_GE(rebuilds, 2u);
  EXPECT_LE(rebuilds, 5u);

  // Once the scale rests, its sizes are baked.
  settle(h, body);
  float baked = 0.0f;
  h.frame([&](Ui& ui) { baked = ui.context().font_for({20.0f * scale, kMono}, "")->FontSize; });
  // Sizes are baked in steps of 1/64: at scale 1.09, 21.8 times 64 is 1395.2, which rounds to 1395
  // and gives 21.796875.
  EXPECT_FLOAT_EQ(baked, std::round(20.0f * scale * 64.0f) / 64.0f);
}

}  // namespace
}  // namespace dobrix
