#pragma once

#include <cstdint>

#include "framework/ui/color32.h"
#include "framework/ui/painter.h"
#include "framework/ui/widget_id.h"

namespace varne {
class Ui;
}

namespace dobrix {
struct View;
}

namespace dobrix::mixer {

// A trigger-note field: "- C3 +" for note 60, `min`..127, Alt-click resets to `reset`, a typed
// number or note name. Returns the new note; sets `changed` on every edit.
std::int32_t mix_note(const varne::Ui& ui, View& view, varne::WidgetId id, const varne::Rect& rect,
                      std::int32_t note, std::int32_t min, std::int32_t reset,
                      varne::Color32 color, bool& changed);

// A derived-note field that shows and edits note + `offset` (12 ricochet, 24 reversed), so every
// edit moves the sound's own note; returns that note. Past 127 it only shows "- --- +" faintly and
// takes no input.
std::int32_t mix_ricochet(const varne::Ui& ui, View& view, varne::WidgetId id,
                          const varne::Rect& rect, std::int32_t note, std::int32_t offset,
                          std::int32_t reset, varne::Color32 color, bool& changed);

}  // namespace dobrix::mixer
