#pragma once

struct ImFontAtlas;

namespace varne {

// Gives every glyph of a built atlas its exact advance, in fractions of a pixel. ImGui's FreeType
// builder rounds each advance up to a whole pixel, so a text's width would not follow its size:
// at 10 pixels a glyph 4.5 wide takes 5, and a line at half the size is wider than half the line.
// The advance comes from the first source font of the glyph's baked font that has the glyph, as
// the builder merges them.
void set_exact_advances(ImFontAtlas& atlas);

}  // namespace varne
