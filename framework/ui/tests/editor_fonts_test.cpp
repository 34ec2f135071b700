/*
 * Covers the editor's font set, the glyphs baked from it and the style colours that the dark
 * visuals give. The tests work on a bare UI context without a window: a call stores its result
 * there, and the test reads it back from the context or, with a ContextScope in place, through
 * ImGui. The glyph test has to run a pass first, because it looks at the atlas that pass leaves
 * behind.
 */
#include "framework/ui/editor_fonts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/ui/context_scope.h"
#include "framework/ui/ui_context.h"
#include "framework/ui/ui_pass.h"
#include "framework/ui/visuals.h"
#include "imgui.h"

namespace varne {
namespace {

const std::vector<std::string> kBothFonts = {"varne_default", "varne_symbols"};

TEST(EditorFonts, EditorFontWithoutBytesIsJetBrainsMonoWithTheSymbolFallback) {
  auto context = new_ui_context();
  apply_editor_font(*context, std::nullopt);
  ASSERT_TRUE(context->fonts());
  const FontSet& set = *context->fonts();
  EXPECT_EQ(set.proportional, kBothFonts);
  EXPECT_EQ(set.monospace, kBothFonts);
  ASSERT_NE(set.find("varne_default"), nullptr);
  // Compares addresses, not contents, so an entry holding a copy of the font bytes would fail.
  EXPECT_EQ(set.find("varne_default")->bytes.data(), jetbrains_mono().data());
  const FontEntry* symbols = set.find("varne_symbols");
  ASSERT_NE(symbols, nullptr);
  EXPECT_EQ(symbols->bytes.size(), 80984u);
  EXPECT_EQ(symbols->tweak, (FontTweak{1.4f, -0.2f}));
  EXPECT_GT(jetbrains_mono().size(), 100000u);
}

TEST(EditorFonts, GivenBytesTakeTheDefaultPlace) {
  auto context = new_ui_context();
  apply_editor_font(*context, noto_music());
  EXPECT_EQ(context->fonts()->find("varne_default")->bytes.data(), noto_music().data());
  EXPECT_EQ(context->fonts()->proportional, kBothFonts);
}

TEST(EditorFonts, AtlasHasTheEditorsSymbols) {
  auto context = new_ui_context();
  apply_editor_font(*context, std::nullopt);
  // Both scales run on one context, so the second has to replace the first one's atlas. The scale
  // doubles as the time, which thus moves forward between the passes.
  for (float pixels_per_point : {1.0f, 2.0f}) {
    PassInput input;
    input.width = 100;
    input.height = 100;
    input.pixels_per_point = pixels_per_point;
    input.time = pixels_per_point;
    run_pass(*context, std::move(input), [](Ui&) { ImGui::Text("A … — → ▼ ♪"); });
    ContextScope scope(context->imgui());
    ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
    ASSERT_EQ(atlas.Fonts.Size, 1);  // both families list the same fonts: one baked font
    for (ImFont* font : atlas.Fonts) {
      // U+0141 is not in the drawn text, so its glyph must be baked without being asked for. The
      // no-fallback lookup returns null for a missing glyph instead of the replacement one.
      for (ImWchar c : {0x2026, 0x2014, 0x2192, 0x25BC, 0x266A, 0x0141}) {
        EXPECT_NE(font->FindGlyphNoFallback(c), nullptr) << std::hex << c;
      }
    }
    // Glyphs are baked in pixels and laid out in points, so 2 pixels per point needs a scale of
    // 0.5.
    EXPECT_FLOAT_EQ(ImGui::GetIO().FontGlobalScale, 1.0f / pixels_per_point);
  }
}

TEST(EditorFonts, DarkVisualsMapOntoTheStyle) {
  auto context = new_ui_context();
  apply_visuals(*context, dark());
  ContextScope scope(context->imgui());
  const ImVec4* colors = ImGui::GetStyle().Colors;
  struct Case {
    ImGuiCol col;
    ImU32 expected;
  };
  const std::vector<Case> cases = {
      {ImGuiCol_Text, IM_COL32(0xE6, 0xE6, 0xEB, 255)},
      {ImGuiCol_WindowBg, IM_COL32(0x2E, 0x2E, 0x38, 255)},
      {ImGuiCol_TextSelectedBg, IM_COL32(120, 250, 255, 102)},
      {ImGuiCol_ChildBg, IM_COL32(0x1F, 0x1F, 0x24, 255)},
      {ImGuiCol_ButtonActive, IM_COL32(0x4D, 0x99, 0xF2, 255)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ImGui::ColorConvertFloat4ToU32(colors[c.col]), c.expected)
        << ImGui::GetStyleColorName(c.col);
  }
  // The selection colour is premultiplied, while ImGui's style takes straight alpha. With 102/255
  // = 0.4, 48 becomes 120 and 100 becomes 250; 161 would become 402 and stops at 255.
  EXPECT_EQ(dark().selection_bg, Color32::premultiplied(48, 100, 161, 102));
}

}  // namespace
}  // namespace varne
