/*
 * Draws the editable number fields and turns typed text and mouse gestures into a new value,
 * handed back as the return value. A field paints its fill bar, if it has one, then asks the typed
 * entry; unless that entry has the field, it draws its centred text and reads a gesture. Starting
 * to type writes the field's id and seed text into the shared View, which is how later frames find
 * the entry open. The host-bound fields report a drag's start and end to the host but leave
 * sending the value to the caller.
 */
#include "instrument/ui/sound/value_fields.h"

#include <algorithm>
#include <cmath>

#include "framework/ui/ui_pass.h"
#include "instrument/ui/host/host.h"
#include "instrument/ui/param/saturate.h"
#include "instrument/ui/theme/theme.h"
#include "instrument/ui/view/view.h"
#include "instrument/ui/widgets/labels.h"
#include "instrument/ui/widgets/typed_field.h"
#include "instrument/ui/widgets/typed_outcome.h"
#include "instrument/ui/widgets/typed_text.h"
#include "instrument/ui/widgets/value_edit.h"
#include "instrument/ui/widgets/value_fill.h"

namespace dobrix::sound {
namespace {

using Gesture = widgets::ValueGesture::Code;
using Typed = widgets::TypedOutcome::Code;

constexpr float kFieldTextSize = 20.0f;
// Fainter colours mark a field that does not apply (a noise oscillator's pitch).
constexpr std::uint8_t kLeastEnabledAlpha = 0x51;
constexpr float kMinHz = 20.0f;
constexpr float kMaxHz = 20000.0f;
constexpr float kResetHz = 18400.0f;
constexpr float kHzStepShare = 0.02f;

void centred_text(const varne::Ui& ui, const varne::Rect& rect, std::string_view text,
                  varne::Color32 color) {
  ui.painter().text_aligned({(rect.x0 + rect.x1) * 0.5f, (rect.y0 + rect.y1) * 0.5f},
                            varne::Align::Center, varne::Align::Center, color, text,
                            widgets::mono_font(kFieldTextSize));
}

// The field's entry opens on its shown text, from this frame on.
void start_typing(View& view, varne::WidgetId id, std::string_view text) {
  view.typed_text = widgets::type_seed(text);
  view.typing = id;
  view.typing_fresh = true;
  // Typing replaces a drag, so the View must not keep one open beside the entry.
  view.dragging.reset();
}

// Needs min <= max, as std::clamp is undefined otherwise. The narrowing cast loses nothing because
// both bounds fit in 32 bits.
std::int32_t clamp_i32(std::int64_t v, std::int32_t min, std::int32_t max) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, min, max));
}

// An integer field's value after Steps (in 64 bits, so no step count overflows) or Reset (a
// default outside the range is clamped too).
std::int32_t stepped(const widgets::ValueGesture& g, std::int32_t value, std::int32_t min,
                     std::int32_t max, std::int32_t reset) {
  if (g.code == Gesture::Reset) return clamp_i32(reset, min, max);
  // Value 5 with a count of -10 and a minimum of 0 sums to -5 and gives 0.
  return clamp_i32(std::int64_t{value} + g.count, min, max);
}

}  // namespace

namespace {

// A host-bound field's drag opens and closes one edit gesture of the host; the value stays.
bool drag_told_to_host(const widgets::ValueGesture& g, ParamKey key, HostSurface& host) {
  // True means the gesture is used up and the caller returns its value as it is. Steps give false
  // and go on to the caller's own switch.
  if (g.code == Gesture::DragStarted) {
    host.begin(key);
    return true;
  }
  if (g.code == Gesture::DragEnded) {
    host.end(key);
    return true;
  }
  return false;
}

}  // namespace

std::int32_t host_i32(HostSurface& host, ParamKey key) {
  return saturate_i32(std::round(host.plain(key)));
}

std::pair<bool, std::int32_t> take_i32(const varne::Ui& ui, View& view, varne::WidgetId id,
                                       const varne::Rect& rect, std::int32_t value,
                                       std::int32_t min, std::int32_t max, varne::Color32 color,
                                       I32Parser parser, bool& changed) {
  widgets::TypedOutcome typed = widgets::typed_field(ui, view, id, rect, color);
  switch (typed.code) {
    case Typed::NotTyping:
      return {false, value};
    // A cancelled entry still counts as handled, so the caller does not draw or read the field
    // again in this frame.
    case Typed::Editing:
    case Typed::Cancelled:
      return {true, value};
    case Typed::Committed:
      break;
  }
  // Text the parser refuses falls back to `value`, but that is clamped too: with a range of
  // 0..127, a value of 130 and unreadable text give 127 and set `changed`.
  const std::int32_t candidate = clamp_i32(parser(typed.text).value_or(value), min, max);
  if (candidate != value) changed = true;
  return {true, candidate};
}

std::int32_t edit_i32_parsed(const varne::Ui& ui, View& view, varne::WidgetId id,
                             const varne::Rect& rect, std::int32_t value, std::int32_t min,
                             std::int32_t max, std::int32_t reset, std::string_view text,
                             varne::Color32 color, bool bar, I32Parser parser, bool& changed) {
  if (bar) widgets::value_fill_i32(ui, rect, color, value, min, max);
  if (auto [handled, v] = take_i32(ui, view, id, rect, value, min, max, color, parser, changed);
      handled) {
    return v;
  }
  // Alpha 0x51 is still enabled, 0x50 is not. The typed entry was asked before this test, so an
  // entry already open is served whatever the colour.
  const bool enabled = color.a >= kLeastEnabledAlpha;
  centred_text(ui, rect, text, enabled ? color : theme::TEXT_DISABLED);
  const widgets::ValueGesture g = widgets::value_edit(ui, view, id, rect, enabled);
  switch (g.code) {
    case Gesture::Steps:
    case Gesture::Reset:
      // Set even when the clamp gives back the same number, such as a step up at `max`; a typed
      // commit, by contrast, compares first.
      changed = true;
      return stepped(g, value, min, max, reset);
    case Gesture::StartTyping:
      start_typing(view, id, text);
      // The first call found no typing here; now `view.typing` names this field, so a second call
      // runs the entry within the same frame. Either way the pair's second part is the value to
      // return.
      return take_i32(ui, view, id, rect, value, min, max, color, parser, changed).second;
    default:
      return value;
  }
}

std::int32_t edit_host_parsed(const varne::Ui& ui, View& view, varne::WidgetId id,
                              const varne::Rect& rect, std::int32_t value, std::int32_t min,
                              std::int32_t max, std::int32_t reset, std::string_view text,
                              varne::Color32 color, ParamKey key, HostSurface& host,
                              I32Parser parser, bool& changed) {
  widgets::value_fill_i32(ui, rect, color, value, min, max);
  if (auto [handled, v] = take_i32(ui, view, id, rect, value, min, max, color, parser, changed);
      handled) {
    return v;
  }
  centred_text(ui, rect, text, color);
  const widgets::ValueGesture g = widgets::value_edit(ui, view, id, rect, true);
  // Must come before the switch, whose default would return the same value without telling the
  // host. A drag's start and end leave `changed` alone.
  if (drag_told_to_host(g, key, host)) return value;
  switch (g.code) {
    case Gesture::Steps:
    case Gesture::Reset:
      changed = true;
      return stepped(g, value, min, max, reset);
    case Gesture::StartTyping:
      start_typing(view, id, text);
      return take_i32(ui, view, id, rect, value, min, max, color, parser, changed).second;
    default:
      return value;
  }
}

float edit_f32(const varne::Ui& ui, View& view, varne::WidgetId id, const varne::Rect& rect,
               std::string_view text, float value, varne::Color32 color, ParamKey key,
               HostSurface& host) {
  widgets::value_fill_f32(ui, rect, color, value, kMinHz, kMaxHz);
  widgets::TypedOutcome typed = widgets::typed_field(ui, view, id, rect, color);
  switch (typed.code) {
    case Typed::Editing:
    case Typed::Cancelled:
      return value;
    case Typed::Committed:
      // parse_f32 takes the "Hz" and refuses NaN, which the clamp would let through.
      return std::clamp(widgets::parse_f32(typed.text).value_or(value), kMinHz, kMaxHz);
    case Typed::NotTyping:
      break;
  }
  centred_text(ui, rect, text, color);
  const widgets::ValueGesture g = widgets::value_edit(ui, view, id, rect, true);
  if (drag_told_to_host(g, key, host)) return value;
  switch (g.code) {
    case Gesture::Steps:
      // The step size is taken once from the current value and not compounded: 1000 Hz with 3
      // steps gives 1000 + 20 * 3 = 1060. Below 50 Hz the 2 % falls under 1 Hz, so 30 Hz moves to
      // 31, not 30.6.
      return std::clamp(value + std::max(kHzStepShare * value, 1.0f) *
                                    static_cast<float>(g.count),
                        kMinHz, kMaxHz);
    case Gesture::Reset:
      return kResetHz;
    case Gesture::StartTyping:
      start_typing(view, id, text);
      // Unlike the integer fields, this one does not run the entry again here; the next call picks
      // it up from the View.
      return value;
    default:
      return value;
  }
}

}  // namespace dobrix::sound
