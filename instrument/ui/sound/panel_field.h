#pragma once

#include <cstdint>
#include <string>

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

// What Alt-click gives an envelope stage: attack, decay, sustain, release.
inline constexpr std::int32_t STAGE_RESETS[4] = {0, 40, 20, 30};

// How a panel field writes its number between the step marks.
using ValueText = std::string (*)(std::int32_t);

// A panel's host-bound integer field: it shows `shown` as "- {} +" through `text` and answers
// what goes into the kit (typed values read by `widgets::parse_i32`).
std::int32_t panel_field(const varne::Ui& ui, View& view, HostSurface& host, varne::WidgetId id,
                         const varne::Rect& rect, std::int32_t shown, std::int32_t min,
                         std::int32_t max, std::int32_t reset, ValueText text, varne::Color32 color,
                         ParamKey key, bool& changed);

// Widget ids with indices, as the panels name their fields.
varne::WidgetId panel_id(std::string_view family, std::size_t a);
varne::WidgetId panel_id(std::string_view family, std::size_t a, std::size_t b);

}  // namespace dobrix::sound
