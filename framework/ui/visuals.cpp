/*
 * Builds the dark theme as a plain value and writes a theme into an ImGui style. `apply_visuals`
 * first resets all colours to ImGui's dark set and then overlays the theme's, so applying a second
 * theme leaves no colour of the first behind. Each theme colour passes through `straight` on its
 * way into the style.
 */
#include "framework/ui/visuals.h"

#include <array>

#include "framework/ui/context_scope.h"
#include "framework/ui/ui_context.h"
#include "imgui.h"

namespace varne {
namespace {

// ImGui's style colours carry straight alpha as floats from 0 to 1, so premultiplication is undone
// before scaling. An opaque channel of 77 becomes about 0.302.
ImVec4 straight(Color32 c) {
  Color32 s = c.to_straight();
  return ImVec4(s.r / 255.0f, s.g / 255.0f, s.b / 255.0f, s.a / 255.0f);
}

}  // namespace

Visuals dark() {
  auto stroke = [](std::uint32_t hex) {
    // Splits 0xRRGGBB into bytes: 0x4D99F2 gives 77, 153 and 242.
    return Stroke{1.0f, Color32::rgb(hex >> 16 & 0xFF, hex >> 8 & 0xFF, hex & 0xFF)};
  };
  auto fill = [](std::uint32_t hex) {
    return Color32::rgb(hex >> 16 & 0xFF, hex >> 8 & 0xFF, hex & 0xFF);
  };
  Visuals v;
  v.override_text_color = fill(0xE6E6EB);
  v.noninteractive = {fill(0x2E2E38), stroke(0x8C8C99)};
  v.inactive = {fill(0x40404D), stroke(0xE6E6EB)};
  v.hovered = {fill(0x4D4D5C), stroke(0xE6E6EB)};
  v.active = {fill(0x4D99F2), stroke(0xFFFFFF)};
  v.selection_stroke = stroke(0x4D99F2);
  // #4D99F2 at 40 %, scaled in linear light with its alpha.
  v.selection_bg = Color32::premultiplied(48, 100, 161, 102);
  v.faint_bg = fill(0x2E2E38);
  v.extreme_bg = fill(0x14141A);
  v.window_fill = fill(0x2E2E38);
  v.panel_fill = fill(0x1F1F24);
  return v;
}

void apply_visuals(UiContext& context, const Visuals& v) {
  // `GetStyle` returns the current context's style, so the scope must be entered first.
  ContextScope scope(context.imgui());
  ImGuiStyle& style = ImGui::GetStyle();
  ImGui::StyleColorsDark(&style);
  ImVec4* c = style.Colors;
  c[ImGuiCol_Text] = straight(v.override_text_color);
  c[ImGuiCol_TextDisabled] = straight(v.noninteractive.fg_stroke.color);
  c[ImGuiCol_Border] = straight(v.noninteractive.fg_stroke.color);
  c[ImGuiCol_Separator] = straight(v.noninteractive.fg_stroke.color);
  // Frames, buttons and headers share the same three fills, one for each interaction state.
  for (auto [base, hovered, active] :
       {std::array{ImGuiCol_FrameBg, ImGuiCol_FrameBgHovered, ImGuiCol_FrameBgActive},
        std::array{ImGuiCol_Button, ImGuiCol_ButtonHovered, ImGuiCol_ButtonActive},
        std::array{ImGuiCol_Header, ImGuiCol_HeaderHovered, ImGuiCol_HeaderActive}}) {
    c[base] = straight(v.inactive.bg_fill);
    c[hovered] = straight(v.hovered.bg_fill);
    c[active] = straight(v.active.bg_fill);
  }
  // Marks and grabs take the stroke colour because they are drawn on a frame filled with
  // `bg_fill`; using the fill would hide them.
  c[ImGuiCol_CheckMark] = straight(v.inactive.fg_stroke.color);
  c[ImGuiCol_SliderGrab] = straight(v.inactive.fg_stroke.color);
  c[ImGuiCol_SliderGrabActive] = straight(v.active.fg_stroke.color);
  c[ImGuiCol_TextSelectedBg] = straight(v.selection_bg);
  c[ImGuiCol_NavHighlight] = straight(v.selection_stroke.color);
  c[ImGuiCol_DragDropTarget] = straight(v.selection_stroke.color);
  c[ImGuiCol_SeparatorActive] = straight(v.selection_stroke.color);
  c[ImGuiCol_TableRowBgAlt] = straight(v.faint_bg);
  c[ImGuiCol_TitleBg] = straight(v.extreme_bg);
  c[ImGuiCol_ScrollbarBg] = straight(v.extreme_bg);
  c[ImGuiCol_WindowBg] = straight(v.window_fill);
  c[ImGuiCol_PopupBg] = straight(v.window_fill);
  c[ImGuiCol_ChildBg] = straight(v.panel_fill);
  c[ImGuiCol_MenuBarBg] = straight(v.panel_fill);
  // Only the width comes from the inactive stroke; the outline's colour is `ImGuiCol_Border`, set
  // above.
  style.FrameBorderSize = v.inactive.fg_stroke.width;
}

}  // namespace varne
