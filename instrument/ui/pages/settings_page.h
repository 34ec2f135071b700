#pragma once

// The settings page: the standalone's audio output (absent where the host owns the devices),
// MIDI input and the kit's channel, and the computer-keyboard shortcuts. It keeps nothing of its
// own: every row reads the host, the kit or the keyboard settings each frame.

#include <string_view>

#include "framework/ui/painter.h"
#include "instrument/ui/step/frame_step.h"

namespace dobrix::settings {

// Draws the page at the frame's origin and answers its clicks.
void page(FrameStep& step);
// A selector's face: the text and "▼" at the rectangle's left, with the hover highlight.
void selector(const varne::Ui& ui, const varne::Rect& rect, std::string_view text);

}  // namespace dobrix::settings
