#pragma once

#include "framework/ui/color32.h"
#include "framework/ui/painter.h"

namespace varne {
class Ui;
}

// Level displays drawn from this frame's values; they keep no peak or ballistics of their own.
// Levels are linear amplitudes (1 = full scale).
namespace dobrix::meter {

// One horizontal bar over the rectangle's height: its background in `color` at alpha 40, the
// main fill in `color` (none when its alpha is 0), the warning fill in #f6dd36 and the over fill
// in #ff465f. Nothing for a rectangle 1 point wide or less or without height.
void channel(const varne::Ui& ui, const varne::Rect& rect, varne::Color32 color, float level);

// A stereo pair: the left level's bar above the right one's, 4 points each with 2 between,
// centred in `bars`; the louder level's peak ("-12.5db", the left one when the right is not a
// number) right-aligned in `label`, in `color`.
void pair(const varne::Ui& ui, const varne::Rect& bars, const varne::Rect& label,
          varne::Color32 color, float left, float right);

// A thin vertical bar filling linearly from the bottom, `level` from 0 to 1.
void stripe(const varne::Ui& ui, const varne::Rect& rect, varne::Color32 color, float level);

}  // namespace dobrix::meter
