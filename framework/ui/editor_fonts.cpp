/*
 * Builds the editor's two-font set and gives it to a UI context.
 */
#include "framework/ui/editor_fonts.h"

#include "framework/ui/ui_context.h"
#include "varne_fonts_embedded.h"

namespace varne {

std::string_view jetbrains_mono() { return fonts::JetBrainsMono_Regular_ttf; }
std::string_view noto_music() { return fonts::NotoMusic_Regular_ttf; }

// Order matters: the font cache merges later fonts into the first, so the symbols font supplies
// only glyphs the default lacks.
FontSet editor_font_set(std::string_view bytes) {
  FontSet set;
  set.entries.push_back({std::string(kDefaultFontName), bytes, FontTweak{}});
  // At 20 pixels the symbols are baked at 28 and shifted by -4.
  set.entries.push_back({std::string(kSymbolsFontName), noto_music(), FontTweak{1.4f, -0.2f}});
  set.proportional = {std::string(kDefaultFontName), std::string(kSymbolsFontName)};
  set.monospace = set.proportional;
  return set;
}

void apply_font(UiContext& context, std::string_view bytes) {
  context.set_fonts(editor_font_set(bytes));
}

void apply_editor_font(UiContext& context, std::optional<std::string_view> bytes) {
  apply_font(context, bytes.value_or(jetbrains_mono()));
}

}  // namespace varne
