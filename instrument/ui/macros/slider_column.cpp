/*
 * Draws one macro as a column of slider, value, controller row and name, and handles the pointer
 * on each. slider_column lays the parts out in design points and calls them in turn, with the
 * learn mark last. Slider writes go to the host and the patch together, inside a host gesture.
 * Drag, menu and rename state live in the view between frames, and ids built from group and macro
 * keep the parts of different columns apart.
 */
#include "instrument/ui/macros/slider_column.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "framework/ui/response.h"
#include "framework/ui/text_edit_style.h"
#include "framework/ui/ui_context.h"
#include "framework/ui/ui_pass.h"
#include "framework/ui/widget_id.h"
#include "framework/utils/unicode_text.h"
#include "instrument/core/name.h"
#include "instrument/core/patch.h"
#include "instrument/core/viz.h"
#include "instrument/ui/host/host.h"
#include "instrument/ui/macros/learn.h"
#include "instrument/ui/macros/macro_access.h"
#include "instrument/ui/macros/rename.h"
#include "instrument/ui/meter/meter.h"
#include "instrument/ui/theme/theme.h"
#include "instrument/ui/view/view.h"
#include "instrument/ui/widgets/buttons.h"
#include "instrument/ui/widgets/hover.h"
#include "instrument/ui/widgets/labels.h"

namespace dobrix::macros {
namespace {

constexpr float kStripeWidth = 18.0f;
constexpr float kSliderHeight = 110.0f;
constexpr float kValueTextX = 22.0f;
constexpr float kValueTextTop = 48.0f;
constexpr float kValueTextBottom = 62.0f;
constexpr float kValueTextSize = 14.0f;
constexpr std::uint8_t kColumnFadeAlpha = 0x99;
// Taken off the column's width. Marks grow 6 points on both sides, so columns placed one width
// apart still have 16 - 12 = 4 points between their marks.
constexpr float kSliderGutter = 16.0f;
constexpr float kRowHeight = 26.0f;
constexpr float kCcRowTop = 120.0f;
// The name row ends at 156 + 26 = 182, which is kColumnHeight; moving a row means changing that
// height too, or the learn mark no longer fits the column.
constexpr float kNameRowTop = 156.0f;
constexpr float kCcTextSize = 15.0f;
constexpr float kRenameTextSize = 15.0f;
// Largest first, because name_row takes the first size that fits.
constexpr std::array<float, 3> kNameSizes = {20.0f, 15.0f, 14.0f};
constexpr float kColumnHeight = 182.0f;
constexpr float kColumnMarkGrowth = 6.0f;
constexpr float kColumnCorner = 6.0f;
constexpr double kSliderTop = 127.0;
constexpr std::string_view kMenuArrow = "\u25bc";

// Design rectangles of one column, placed from its own corner.
struct ColumnFrame {
  // Already in screen points; only the arguments of at() are multiplied by `s`.
  varne::Point corner;
  float s;
  // With corner (10, 20) and s = 2, at(0, 120, 84, 26) gives x 10 to 178 and y 260 to 312.
  varne::Rect at(float x, float y, float w, float h) const {
    return {corner.x + s * x, corner.y + s * y, corner.x + s * (x + w), corner.y + s * (y + h)};
  }
};

// The group is part of the id, so the same macro can be shown in two groups without the two
// sharing widget state.
varne::WidgetId column_id(std::string_view family, std::size_t group, MacroRef target) {
  return varne::WidgetId::of(family, {static_cast<std::int64_t>(group), target.column_key()});
}

// A write: to the host, into the kit (in range only), and the frame's changed flag.
void write_value(HostSurface& host, Patch& patch, MacroRef target, std::int32_t value,
                 bool& changed) {
  // The host is told only about a macro that exists, and the patch gets the same value, so the
  // next frame draws what the host was sent.
  if (Macro* macro = find_macro(patch, target)) {
    host.set_plain(param_key(target), static_cast<double>(value));
    macro->value = value;
  }
  changed = true;
}

// The slider: a click writes once inside its own gesture unless a drag's is open; a drag opens
// one host gesture, writes every frame and closes it as it stops.
void drag_slider(const varne::Ui& ui, View& view, Patch& patch, HostSurface& host,
                 const varne::Rect& area, std::size_t group, MacroRef target, bool& changed) {
  const varne::WidgetId id = column_id("macro-slider", group, target);
  // A flag kept under this id records across frames that a drag has opened a host gesture. The
  // click and stop branches read it to keep begin and end paired.
  const std::uint64_t gesture_id = id.with("gesture").value();
  widgets::hand_hover(ui, area);
  const varne::Response r = ui.interact(id, area, varne::Sense::click_and_drag());
  const ParamKey key = param_key(target);
  varne::UiContext& context = ui.context();
  // Writes nothing in a frame without a pointer position.
  const auto write_at_pointer = [&] {
    if (r.interact_pos) {
      write_value(host, patch, target, slider_value(area.y0, area.y1, r.interact_pos->y), changed);
    }
  };
  if (r.drag_started) {
    view.dragging = id;
    view.drag_acc = 0.0f;
    // The gesture opens before the first write, so the host receives the drag's first value inside
    // it.
    host.begin(key);
    context.insert_temp(gesture_id, true);
    write_at_pointer();
  } else if (r.dragged) {
    write_at_pointer();
  } else if (r.clicked()) {
    // With a drag's gesture still open, a begin and end of the click's own would nest in it and
    // close it early.
    const bool open = context.get_temp<bool>(gesture_id) != nullptr;
    if (!open) host.begin(key);
    write_at_pointer();
    if (!open) host.end(key);
  }
  // A separate test and not another else, so a drag that stops in the frame of its start or last
  // move still closes its gesture.
  if (r.drag_stopped) {
    // Another widget may have become the dragged one; its entry is left alone.
    if (view.dragging == id) view.dragging.reset();
    if (context.get_temp<bool>(gesture_id) != nullptr) host.end(key);
    context.remove_temp<bool>(gesture_id);
  }
}

// The highlight spans only the text and its arrow, but a click anywhere in the row counts. A
// missing macro reads like one without a controller, "cc ---".
void cc_row(const varne::Ui& ui, View& view, Viz& viz, const Macro* macro, const varne::Rect& row,
            std::size_t group, MacroRef target, varne::Color32 faded) {
  const std::string number =
      macro != nullptr && macro->cc ? std::to_string(*macro->cc) : std::string("---");
  const std::string text = "cc " + number;
  const varne::FontId font = widgets::mono_font(kCcTextSize);
  const float w = widgets::text_width(ui, text, kCcTextSize);
  const float a = widgets::text_width(ui, kMenuArrow, kCcTextSize);
  widgets::hover_span(ui, row, faded, row.x0, w + a);
  const float cy = (row.y0 + row.y1) * 0.5f;
  varne::Painter painter = ui.painter();
  painter.text_aligned({row.x0, cy}, varne::Align::Min, varne::Align::Center, faded, text, font);
  painter.text_aligned({row.x0 + w, cy}, varne::Align::Min, varne::Align::Center, faded,
                       kMenuArrow, font);
  if (!widgets::click(ui, column_id("macro-cc", group, target), row)) return;
  const MenuKind kind = MenuKind::MacroCc{target};
  // A toggle can close the menu as well as open it, so the test below checks that this macro's
  // menu is the one now showing. learn then gives the next number to it.
  view.toggle_menu(kind, row);
  // Only a controller moved while the menu is open counts.
  if (view.menu && view.menu->kind == kind) viz.discard_ccs();
}

// The text field of an open rename (only in the group it started in).
void rename_field(const varne::Ui& ui, View& view, Patch& patch, const varne::Rect& row,
                  std::size_t group, MacroRef target, bool& changed) {
  varne::TextEditStyle style;
  style.font = widgets::mono_font(kRenameTextSize);
  style.width = row.width();
  // Focus and select-all are asked for in the first frame only; repeated, they would select the
  // text again during typing.
  style.request_focus = view.macro_rename_fresh;
  style.select_all = view.macro_rename_fresh;
  // The toolkit limits a field in bytes; a name is limited in characters.
  style.filter = [](std::string_view text) {
    // Cuts at the byte length of the first Name::kMaxChars characters, so a character of several
    // bytes counts once and is not split.
    return std::string(text.substr(0, varne::prefix_bytes(text, Name::kMaxChars)));
  };
  view.macro_rename_fresh = false;
  // The field edits view.macro_rename_text in place, and commit_rename reads the result from
  // there.
  const varne::TextEditResponse edit =
      ui.child(row).text_edit(column_id("macro-rename", group, target), view.macro_rename_text,
                              style);
  if (edit.lost_focus) commit_rename(patch, view, changed);
}

// Shows either the text field of an open rename or the name as a label that a double click turns
// into that field.
void name_row(const varne::Ui& ui, View& view, Patch& patch, const varne::Rect& row,
              std::size_t group, MacroRef target, varne::Color32 color, bool& changed) {
  // Both macro and group must match, so the same macro in another group keeps its label while this
  // one is edited.
  if (view.macro_rename == target && view.macro_rename_group == group) {
    rename_field(ui, view, patch, row, group, target, changed);
    return;
  }
  const std::string name = shown_name(patch, target);
  // Starting from the smallest size means a name too wide for all three is still drawn, at 14. In
  // a row 84 wide, a name measuring 100 at size 20 and 75 at size 15 gets 15.
  float size = kNameSizes.back();
  for (float candidate : kNameSizes) {
    if (widgets::text_width(ui, name, candidate) <= row.width()) {
      size = candidate;
      break;
    }
  }
  ui.painter().text_aligned({(row.x0 + row.x1) * 0.5f, (row.y0 + row.y1) * 0.5f},
                            varne::Align::Center, varne::Align::Center, color, name,
                            widgets::mono_font(size));
  widgets::text_hover(ui, row);
  const varne::Response r =
      ui.interact(column_id("macro-name", group, target), row, varne::Sense::click_only());
  if (!r.clicked() || !r.double_clicked) return;
  const bool other = !(view.macro_rename == target) || view.macro_rename_group != group;
  // The view has room for one rename only, so the open one is stored before its text is
  // overwritten below.
  if (view.macro_rename && other) commit_rename(patch, view, changed);
  // Editing starts from the shown name, which for an unnamed macro is its default name.
  view.macro_rename_text = name;
  view.macro_rename = target;
  view.macro_rename_group = group;
  view.macro_rename_fresh = true;
}

}  // namespace

// Screen y grows downwards, so the share is measured from the bottom. For top 100, bottom 210 and
// py 155 it is 55 / 110 = 0.5, and 63.5 rounds to 64.
std::int32_t slider_value(float top, float bottom, float py) {
  const float height = bottom - top;
  // Written as a negation so that a NaN height also gives 0; it keeps a zero height out of the
  // division as well.
  if (!(height > 1.0f)) return 0;
  // A pointer dragged past either end holds the value at 0 or 127.
  const double share = std::clamp(static_cast<double>((bottom - py) / height), 0.0, 1.0);
  return static_cast<std::int32_t>(std::clamp(std::round(share * kSliderTop), 0.0, kSliderTop));
}

// The stripe and number are drawn before the slider is handled, so a value written in this frame
// shows in the next one. A reference out of range draws as 0.
void slider_column(const varne::Ui& ui, View& view, Patch& patch, HostSurface& host, Viz& viz,
                   varne::Point origin, float x, float y, float width, std::size_t group,
                   MacroRef target, varne::Color32 color, bool& changed) {
  const float s = theme::scale();
  const ColumnFrame f{{origin.x + s * x, origin.y + s * y}, s};
  // A width of 100 leaves 84. The floor of 1 keeps the rectangles from turning inside out when the
  // width is 16 or less.
  const float inner = std::max(width - kSliderGutter, 1.0f);
  const varne::Color32 faded = theme::fade(color, kColumnFadeAlpha);
  const Macro* macro = find_macro(patch, target);
  const std::int32_t value = macro != nullptr ? macro->value : 0;

  meter::stripe(ui, f.at(0, 0, kStripeWidth, kSliderHeight), color,
                static_cast<float>(value) / static_cast<float>(kSliderTop));
  const varne::Rect value_rect = f.at(kValueTextX, kValueTextTop, inner, kValueTextBottom - kValueTextTop);
  ui.painter().text_aligned({value_rect.x0, (value_rect.y0 + value_rect.y1) * 0.5f},
                            varne::Align::Min, varne::Align::Center, faded, std::to_string(value),
                            widgets::mono_font(kValueTextSize));

  // The drag area spans the whole inner width, so the number beside the stripe can be dragged too.
  drag_slider(ui, view, patch, host, f.at(0, 0, inner, kSliderHeight), group, target, changed);
  cc_row(ui, view, viz, find_macro(patch, target), f.at(0, kCcRowTop, inner, kRowHeight), group,
         target, faded);
  name_row(ui, view, patch, f.at(0, kNameRowTop, inner, kRowHeight), group, target, color,
           changed);

  const float g = kColumnMarkGrowth;
  // The click area is the column itself, while the brackets stand 6 points outside it: an inner
  // width of 84 gives a mark of 96 by 194. The corner is scaled here because it does not pass
  // through at().
  learn_mark(ui, view, patch, viz, column_id("macro-learn", group, target),
             f.at(0, 0, inner, kColumnHeight), kColumnCorner * s,
             f.at(-g, -g, inner + 2 * g, kColumnHeight + 2 * g), LearnTarget::of_macro(target),
             changed);
}

}  // namespace dobrix::macros
