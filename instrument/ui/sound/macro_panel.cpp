/*
 * Draws two stacked lists of macros, first those of the whole kit and then those of the selected
 * pad. Both use macro_line for each row and store what it returns, so the kit takes in drags and,
 * under automation, the host's values. The lists differ in where the macros live, in their
 * parameter keys and in their colour.
 */
#include "instrument/ui/sound/macro_panel.h"

#include <cstddef>
#include <cstdint>

#include "framework/ui/ui_pass.h"
#include "instrument/ui/host/host.h"
#include "instrument/ui/param/param_key.h"
#include "instrument/ui/sound/macro_line.h"
#include "instrument/ui/sound/page_look.h"
#include "instrument/ui/sound/panel_field.h"
#include "instrument/ui/theme/theme.h"
#include "instrument/ui/view/view.h"
#include "instrument/ui/widgets/labels.h"

namespace dobrix::sound {
namespace {

constexpr varne::Point kMacrosAt{1375.0f, 103.0f};
constexpr float kMacroStride = 25.0f;

void macro_heading(const varne::Ui& ui, const Panel& panel, float y, const char* text,
                   varne::Color32 color) {
  // The rectangle has no width because only its left edge and vertical middle are used; the text
  // runs freely to the right.
  const varne::Rect r = panel.rect(0.0f, y, 0.0f, 19.0f);
  ui.painter().text_aligned({r.x0, (r.y0 + r.y1) * 0.5f}, varne::Align::Min, varne::Align::Center,
                            color, text, widgets::mono_font(15.0f));
}

}  // namespace

void macro_panel(varne::Ui& ui, View& view, Patch& kit, HostSurface& host, Viz&,
                 varne::Point origin, bool& changed) {
  const std::size_t pad = view.pad;
  Sound& sound = kit.sounds.at(pad);
  const Panel panel{origin, kMacrosAt};
  const varne::Color32 c = sound_color(sound);

  macro_heading(ui, panel, 0.0f, "global macro", TEXT60);
  for (std::size_t i = 0; i < static_cast<std::size_t>(kKitMacros); ++i) {
    Macro& macro = kit.macros[i];
    const float y = 29.0f + kMacroStride * static_cast<float>(i);
    // Neither the widget id nor the key holds the pad, since these macros belong to the kit and
    // stay the same whichever pad is selected.
    macro.value =
        macro_line(ui, view, host, panel_id("gmacro-value", i), panel.rect(0.0f, y, 16.8f, 18.0f),
                   panel.rect(24.8f, y, 25.2f, 18.0f), panel.rect(58.0f, y, 84.0f, 18.0f), i,
                   macro.value, macro.shown(global_macro_name(static_cast<int>(i))), theme::TEXT,
                   ParamKey::global_macro(static_cast<std::uint8_t>(i)), changed);
  }

  macro_heading(ui, panel, 438.0f, "sound macro", theme::fade(c, ALPHA60));
  for (std::size_t i = 0; i < static_cast<std::size_t>(kSoundMacros); ++i) {
    Macro& macro = sound.macros[i];
    // The first row is 29 below its heading, as in the upper list: 438 + 29 = 467, then 492, 517
    // and so on.
    const float y = 467.0f + kMacroStride * static_cast<float>(i);
    // The pad is part of the id, so the same row on two pads counts as two widgets and does not
    // share its drag state.
    macro.value = macro_line(
        ui, view, host, panel_id("smacro-value", pad, i), panel.rect(0.0f, y, 16.8f, 18.0f),
        panel.rect(24.8f, y, 25.2f, 18.0f), panel.rect(58.0f, y, 84.0f, 18.0f), i, macro.value,
        macro.shown(sound_macro_name(static_cast<int>(pad), static_cast<int>(i))), c,
        ParamKey::sound_macro(static_cast<std::uint8_t>(pad), static_cast<std::uint8_t>(i)),
        changed);
  }
}

}  // namespace dobrix::sound
