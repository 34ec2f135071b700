#pragma once

#include <cstddef>

#include "framework/ui/painter.h"

namespace varne {
class Ui;
}

namespace dobrix {
struct Patch;
struct View;
}  // namespace dobrix

namespace dobrix::sound {

// Opens the name field of `pad` (0..5) on its current name; the field owns the computer keyboard
// until it closes.
void begin_sound_rename(View& view, const Patch& patch, std::size_t pad);

// Ends an open pad rename, keeping the typed name (an empty one becomes the pad's default name);
// sets `changed` when it did. Nothing when no rename is open.
void commit_sound_rename(View& view, Patch& patch, bool& changed);

// The open name field over `rect`: at most 10 characters, all selected as it opens. Leaving it
// (Enter, Escape, a click elsewhere) always saves; an empty name becomes "Sound {pad + 1}".
// Sets `changed` when it saves.
void sound_name_field(const varne::Ui& ui, View& view, Patch& patch, std::size_t pad,
                      const varne::Rect& rect, bool& changed);

}  // namespace dobrix::sound
