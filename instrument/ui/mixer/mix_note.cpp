/*
 * Edits a sound's trigger note, either directly or through a field that shows it raised by a fixed
 * offset. The derived field reuses the plain one by shifting the value, the lower limit and the
 * reset up together, then shifting the result back down.
 */
#include "instrument/ui/mixer/mix_note.h"

#include <algorithm>
#include <string>

#include "framework/ui/ui_pass.h"
#include "instrument/core/value_text.h"
#include "instrument/ui/sound/value_fields.h"
#include "instrument/ui/theme/theme.h"
#include "instrument/ui/widgets/labels.h"
#include "instrument/ui/widgets/typed_text.h"

namespace dobrix::mixer {
namespace {

constexpr std::int32_t kHighestNote = 127;
constexpr float kNoteTextSize = 20.0f;
constexpr std::uint8_t kPlaceholderAlpha = 0x33;

}  // namespace

std::int32_t mix_note(const varne::Ui& ui, View& view, varne::WidgetId id, const varne::Rect& rect,
                      std::int32_t note, std::int32_t min, std::int32_t reset,
                      varne::Color32 color, bool& changed) {
  // The clamp serves the label alone; the note itself goes to the field as it came.
  const auto shown = static_cast<std::uint8_t>(std::clamp(note, 0, kHighestNote));
  const std::string text = "- " + fmt_note(shown) + " +";
  return sound::edit_i32_parsed(ui, view, id, rect, note, min, kHighestNote, reset, text, color,
                                false, widgets::parse_i32, changed);
}

std::int32_t mix_ricochet(const varne::Ui& ui, View& view, varne::WidgetId id,
                          const varne::Rect& rect, std::int32_t note, std::int32_t offset,
                          std::int32_t reset, varne::Color32 color, bool& changed) {
  if (note + offset <= kHighestNote) {
    // With note 60 and offset 12 the field holds 72; an edit to 73 returns 61. The minimum equals
    // the offset, so the lowest entry gives note 0.
    return mix_note(ui, view, id, rect, note + offset, offset, reset + offset, color, changed) -
           offset;
  }
  ui.painter().text_aligned({(rect.x0 + rect.x1) * 0.5f, (rect.y0 + rect.y1) * 0.5f},
                            varne::Align::Center, varne::Align::Center,
                            theme::fade(color, kPlaceholderAlpha), "- --- +",
                            widgets::mono_font(kNoteTextSize));
  return note;
}

}  // namespace dobrix::mixer
