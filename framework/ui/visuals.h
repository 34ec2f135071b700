#pragma once

#include "framework/ui/color32.h"

namespace varne {

class UiContext;

struct Stroke {
  float width = 0.0f;
  Color32 color;
  bool operator==(const Stroke&) const = default;
};

// The look of widgets in one state.
struct WidgetVisuals {
  Color32 bg_fill;
  Stroke fg_stroke;
  bool operator==(const WidgetVisuals&) const = default;
};

// The framework's theme values (premultiplied colours). `apply_visuals` maps them onto ImGui's
// style; every style value they do not reach stays as ImGui's dark style has it.
struct Visuals {
  Color32 override_text_color;
  WidgetVisuals noninteractive;
  WidgetVisuals inactive;
  WidgetVisuals hovered;
  WidgetVisuals active;
  Stroke selection_stroke;
  Color32 selection_bg;
  Color32 faint_bg;
  Color32 extreme_bg;
  Color32 window_fill;
  Color32 panel_fill;
  bool operator==(const Visuals&) const = default;
};

// The framework's dark theme.
Visuals dark();

// Applies the visuals to the context's style, starting from ImGui's dark colours:
//   Text                          override_text_color
//   TextDisabled, Border,
//   Separator                     noninteractive.fg_stroke.color
//   FrameBg, Button, Header       inactive.bg_fill
//   ...Hovered                    hovered.bg_fill
//   ...Active                     active.bg_fill
//   CheckMark, SliderGrab         inactive.fg_stroke.color
//   SliderGrabActive              active.fg_stroke.color
//   TextSelectedBg                selection_bg
//   NavHighlight, DragDropTarget,
//   SeparatorActive               selection_stroke.color
//   TableRowBgAlt                 faint_bg
//   TitleBg, ScrollbarBg          extreme_bg
//   WindowBg, PopupBg             window_fill
//   ChildBg, MenuBarBg            panel_fill
//   FrameBorderSize               inactive.fg_stroke.width
void apply_visuals(UiContext& context, const Visuals& visuals);

}  // namespace varne
