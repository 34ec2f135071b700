#pragma once

#include <optional>
#include <string_view>

#include "framework/ui/font_set.h"

namespace varne {

class UiContext;

// The built-in editor font and the symbol fallback, embedded TrueType data.
std::string_view jetbrains_mono();
std::string_view noto_music();

inline constexpr std::string_view kDefaultFontName = "varne_default";
inline constexpr std::string_view kSymbolsFontName = "varne_symbols";

// The editor's font set over `bytes`: `varne_default` = the bytes, `varne_symbols` = Noto Music
// at 1.4 times the size, moved up by 0.2 times the size; both families list exactly these two.
FontSet editor_font_set(std::string_view bytes);

// Gives the context the editor font set over `bytes` (from its next pass on); ImGui's own fonts
// are not used.
void apply_font(UiContext& context, std::string_view bytes);
// `apply_font` with the given bytes, or with JetBrains Mono.
void apply_editor_font(UiContext& context, std::optional<std::string_view> bytes);

}  // namespace varne
