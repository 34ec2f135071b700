#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "instrument/core/patch.h"
#include "instrument/ui/param/param_key.h"
#include "instrument/ui/view/macro_ref.h"

namespace varne {
class Ui;
}

namespace dobrix::macros {

// The macro a reference names; null when its indices are out of range.
Macro* find_macro(Patch& patch, MacroRef ref);
const Macro* find_macro(const Patch& patch, MacroRef ref);

// "Macro G01" for kit macro 0, "Macro A1" for macro 0 of sound 0.
std::string default_name(MacroRef ref);
// The macro's trimmed name, or its default name when that is empty or the reference is out of
// range.
std::string shown_name(const Patch& patch, MacroRef ref);
// The host parameter of the macro.
ParamKey param_key(MacroRef ref);

// The number widget ids carry for the owner of a control column: 0 the kit, s + 1 sound s.
std::int64_t owner_key(std::optional<std::size_t> owner);
// The owner's macro glide; a sound out of range glides at once.
MacroGlide owner_glide(const Patch& patch, std::optional<std::size_t> owner);

// A text's width in design points at a design size; the layouts are pure functions of one.
using TextWidth = std::function<float(std::string_view text, float size)>;
// `widgets::text_width` over the scale: what the region's fonts measure, in design points.
TextWidth design_widths(const varne::Ui& ui);

}  // namespace dobrix::macros
