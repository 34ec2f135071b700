#pragma once

#include <string_view>

namespace varne {
class UiContext;
}

namespace dobrix {

// The names the editor's fonts go by in the toolkit's font set.
inline constexpr std::string_view KODE_MONO = "KodeMono";
inline constexpr std::string_view KODE_MONO_BOLD = "KodeMonoBold";
// GNU Unifont stands in under this name: the fallback with the widest range of glyphs (the
// Basic Multilingual Plane).
inline constexpr std::string_view FAIRFAX_HD = "FairfaxHD";
// FairfaxHD's glyphs sit this many points lower than the other fonts' (at every scale).
inline constexpr float FAIRFAX_HD_OFFSET = 1.75f;

// Installs the editor's fonts into the context (drawn from its next pass on), replacing the ones
// it had: KodeMono then FairfaxHD in both standard families, and the named family "KodeMonoBold"
// (KodeMonoBold then FairfaxHD); then the editor's dark visuals.
void install_font(varne::UiContext& context);

namespace widgets {

// Whether the context's fonts have the bold family; bold texts fall back to the monospace family
// when they do not.
bool wordmark_font(const varne::UiContext& context);

}  // namespace widgets
}  // namespace dobrix
