#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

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

// One macro's row: its number ("01"), its value 0..127 on a bar, its name. The value drags only
// (no typing, no reset); when the host automates, the row shows the host's value and sends the
// gesture and each step to it. Sets `changed` on every step.
std::int32_t macro_line(const varne::Ui& ui, View& view, HostSurface& host, varne::WidgetId id,
                        const varne::Rect& number_rect, const varne::Rect& value_rect,
                        const varne::Rect& name_rect, std::size_t index, std::int32_t value,
                        std::string_view name, varne::Color32 color, ParamKey key, bool& changed);

}  // namespace dobrix::sound
