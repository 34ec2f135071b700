#pragma once

#include <cstdint>
#include <string_view>

#include "framework/ui/color32.h"
#include "framework/ui/painter.h"
#include "framework/ui/widget_id.h"
#include "instrument/ui/param/param_key.h"
#include "instrument/ui/sound/value_fields.h"

namespace varne {
class Ui;
}

namespace dobrix {
class HostSurface;
struct View;
}  // namespace dobrix

namespace dobrix::sound {

// The value an integer field bound to `key` shows: the host's while it automates, else the kit's.
std::int32_t bound_value(HostSurface& host, ParamKey key, std::int32_t kit_value);

// An integer field bound to `key`, over the value `bound_value` gave. While the host automates it
// is the host field (live whatever its colour) and a new value goes to the host at once; else the
// kit's own field with its bar, greyed and locked by a faint colour. The answer goes into the kit.
std::int32_t edit_bound(const varne::Ui& ui, View& view, varne::WidgetId id,
                        const varne::Rect& rect, std::int32_t shown, std::int32_t min,
                        std::int32_t max, std::int32_t reset, std::string_view text,
                        varne::Color32 color, ParamKey key, HostSurface& host, I32Parser parser,
                        bool& changed);

}  // namespace dobrix::sound
