#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "framework/ui/color32.h"
#include "framework/ui/painter.h"
#include "framework/ui/widget_id.h"
#include "instrument/ui/param/param_key.h"

namespace varne {
class Ui;
}

namespace dobrix {
class HostSurface;
struct View;
}  // namespace dobrix

namespace dobrix::sound {

// Reads a typed integer: `widgets::parse_i32` or `parse_pitch`.
using I32Parser = std::optional<std::int32_t> (*)(std::string_view);

// A host parameter as an integer field shows it: rounded half away from zero, saturated to 32
// bits, NaN as 0.
std::int32_t host_i32(HostSurface& host, ParamKey key);

// The typed entry of an integer field, if it is the one typed into. Not handled: the caller draws
// the field. Handled: the entry stands in for it, and a committed text that parses gives the new
// value, clamped; `changed` is set only when that differs from `value`.
std::pair<bool, std::int32_t> take_i32(const varne::Ui& ui, View& view, varne::WidgetId id,
                                       const varne::Rect& rect, std::int32_t value,
                                       std::int32_t min, std::int32_t max, varne::Color32 color,
                                       I32Parser parser, bool& changed);

// An integer field over the kit's own value: the value bar when `bar`, `text` centred, drag,
// end-clicks, Alt-click for `reset` and double-click to type. A colour fainter than 0x51 alpha
// greys the text and locks the field. Sets `changed` on every edit, never clears it.
std::int32_t edit_i32_parsed(const varne::Ui& ui, View& view, varne::WidgetId id,
                             const varne::Rect& rect, std::int32_t value, std::int32_t min,
                             std::int32_t max, std::int32_t reset, std::string_view text,
                             varne::Color32 color, bool bar, I32Parser parser, bool& changed);

// The same field bound to a host parameter: always enabled and in `color`, the bar always drawn;
// a drag opens and closes the host's edit gesture. The caller sends the value it returns.
std::int32_t edit_host_parsed(const varne::Ui& ui, View& view, varne::WidgetId id,
                              const varne::Rect& rect, std::int32_t value, std::int32_t min,
                              std::int32_t max, std::int32_t reset, std::string_view text,
                              varne::Color32 color, ParamKey key, HostSurface& host,
                              I32Parser parser, bool& changed);

// A filter cutoff, 20..20000 Hz on a logarithmic bar: each step is 2 % of the value (at least
// 1 Hz), reset 18400, a typed number with an optional "Hz". Text that reads as no number (NaN
// included) keeps the value. The caller compares what it returns.
float edit_f32(const varne::Ui& ui, View& view, varne::WidgetId id, const varne::Rect& rect,
               std::string_view text, float value, varne::Color32 color, ParamKey key,
               HostSurface& host);

}  // namespace dobrix::sound
