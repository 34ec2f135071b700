#include "instrument/ui/theme/fonts.h"

#include <algorithm>
#include <string>
#include <vector>

#include "dobrix_fonts_embedded.h"
#include "framework/ui/color32.h"
#include "framework/ui/context_scope.h"
#include "framework/ui/font_set.h"
#include "framework/ui/ui_context.h"
#include "imgui.h"
#include "instrument/ui/theme/theme.h"

namespace dobrix {
namespace {

// Adds `entry`, replacing an entry of the same name.
void put_entry(varne::FontSet& set, varne::FontEntry entry) {
  auto it = std::find_if(set.entries.begin(), set.entries.end(),
                         [&](const varne::FontEntry& e) { return e.name == entry.name; });
  if (it != set.entries.end()) {
    *it = std::move(entry);
  } else {
    set.entries.push_back(std::move(entry));
  }
}

ImVec4 im_color(varne::Color32 c) {
  varne::Color32 s = c.to_straight();
  return ImVec4(s.r / 255.0f, s.g / 255.0f, s.b / 255.0f, s.a / 255.0f);
}

// ImGui's dark colours with the editor's text colour and its one fill for windows, panels,
// popups and text fields (hovered and active alike).
void apply_dark_visuals(varne::UiContext& context) {
  varne::ContextScope scope(context.imgui());
  ImGuiStyle& style = ImGui::GetStyle();
  ImGui::StyleColorsDark(&style);
  ImVec4* colors = style.Colors;
  colors[ImGuiCol_Text] = im_color(theme::TEXT);
  for (ImGuiCol fill : {ImGuiCol_WindowBg, ImGuiCol_ChildBg, ImGuiCol_PopupBg, ImGuiCol_FrameBg,
                        ImGuiCol_FrameBgHovered, ImGuiCol_FrameBgActive}) {
    colors[fill] = im_color(theme::PANEL);
  }
}

}  // namespace

void install_font(varne::UiContext& context) {
  const std::string mono(KODE_MONO);
  const std::string bold(KODE_MONO_BOLD);
  const std::string fallback(FAIRFAX_HD);
  // The framework's own editor fonts stay out: the families hold these three alone.
  varne::FontSet set;
  put_entry(set, {mono, fonts::KodeMono_400Regular_ttf, {}});
  put_entry(set, {bold, fonts::KodeMono_700Bold_ttf, {}});
  put_entry(set, {fallback, fonts::unifont_otf, {.y_offset = FAIRFAX_HD_OFFSET}});
  set.named[bold] = {bold, fallback};
  for (std::vector<std::string>* family : {&set.proportional, &set.monospace}) {
    family->insert(family->begin(), mono);
    family->push_back(fallback);
  }
  context.set_fonts(std::move(set));
  apply_dark_visuals(context);
}

namespace widgets {

bool wordmark_font(const varne::UiContext& context) {
  const auto& fonts = context.fonts();
  return fonts && fonts->named.contains(KODE_MONO_BOLD);
}

}  // namespace widgets
}  // namespace dobrix
