/*
 * Draws the top row and applies its clicks at once. A running x ties the left part together: the
 * wordmark's width places the first pad tab, each pad tab returns where the next begins, and the
 * mixer tab takes the last value. The tempo group is laid out separately from the right edge.
 * Clicks on the wordmark or a tab commit a pending sound rename before they change the view,
 * except that a double click on the pad being renamed leaves its edit running.
 */
#include "instrument/ui/frame/top_tabs.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "framework/ui/response.h"
#include "framework/ui/ui_pass.h"
#include "framework/ui/widget_id.h"
#include "instrument/ui/sound/midi_flash.h"
#include "instrument/ui/sound/page_look.h"
#include "instrument/ui/sound/sound_name.h"
#include "instrument/ui/sound/tab_layout.h"
#include "instrument/ui/sound/tempo_text.h"
#include "instrument/ui/sound/value_fields.h"
#include "instrument/ui/theme/theme.h"
#include "instrument/ui/widgets/buttons.h"
#include "instrument/ui/widgets/hover.h"
#include "instrument/ui/widgets/labels.h"
#include "instrument/ui/widgets/typed_text.h"

namespace dobrix::sound {
namespace {

constexpr float kTabTextSize = 20.0f;
constexpr float kRowHeight = TAB_BOTTOM - TAB_TOP;
constexpr std::uint8_t kSelectedFill = 38;
constexpr std::uint8_t kUnselectedText = 153;
constexpr float kRightEdge = 1517.0f;
constexpr float kTempoGap = 8.0f;
constexpr float kNameFieldWidth = 90.0f;

// The bar's rows in points: a design rectangle on the tab row.
struct Bar {
  varne::Point origin;
  float s;
  varne::Rect row(float x, float w) const {
    return {origin.x + s * x, origin.y + s * TAB_TOP, origin.x + s * (x + w),
            origin.y + s * TAB_BOTTOM};
  }
  float width(const varne::Ui& ui, std::string_view text) const {
    // Converts the measured width back to design points, with a floor of 1 so a row always has
    // some width.
    return std::max(widgets::text_width(ui, text, kTabTextSize) / s, 1.0f);
  }
};

void close_popups(View& view) {
  view.menu.reset();
  // `menu_fresh` describes the open menu, so it is cleared along with it.
  view.menu_fresh = false;
  view.clear_confirm();
}

void left_text(const varne::Ui& ui, const varne::Rect& rect, std::string_view text,
               varne::Color32 color) {
  ui.painter().text_aligned({rect.x0, (rect.y0 + rect.y1) * 0.5f}, varne::Align::Min,
                            varne::Align::Center, color, text, widgets::mono_font(kTabTextSize));
}

float wordmark(FrameStep& step, const Bar& bar) {
  const float w = std::max(widgets::text_width_bold(step.ui, "Dobrix", kTabTextSize) / bar.s, 1.0f);
  const varne::Rect label = bar.row(60.0f, w);
  step.view.about_anchor = label;
  widgets::label_bold(step.ui, label, "Dobrix", theme::TEXT, kTabTextSize);
  // The click area reaches 6 points past the text on both sides: it starts at 54 instead of 60 and
  // is w + 12 wide. The anchor and the returned width cover the text alone.
  if (widgets::click(step.ui, varne::WidgetId::of("wordmark"), bar.row(54.0f, w + 12.0f))) {
    commit_sound_rename(step.view, step.kit, step.changed);
    step.view.toggle_about();
  }
  return w;
}

// The thin bar under a pad's label while MIDI has just triggered it.
void midi_flash(FrameStep& step, const Bar& bar, std::size_t p, const TabSpan& span,
                varne::Color32 label) {
  const auto alpha = flash_alpha(Viz::now_ms(), step.viz.midi_ms(p), label.a);
  // No alpha means there is no flash to show for this pad.
  if (!alpha) return;
  const float x0 = step.origin.x + bar.s * span.label_x;
  const float bottom = step.origin.y + bar.s * TAB_BOTTOM;
  // Two design points thick but never under one screen unit: at a scale of 0.4 the bar would be
  // 0.8, so 1 is used.
  step.ui.painter().rect_filled(
      {x0, bottom - std::max(2.0f * bar.s, 1.0f), x0 + bar.s * span.label_width, bottom},
      theme::fade(label, *alpha));
}

float pad_tab(FrameStep& step, const Bar& bar, std::size_t p, float x) {
  View& view = step.view;
  const Sound& sound = step.kit.sounds[p];
  const bool selected = view.page == 0 && view.pad == p;
  const bool renaming = view.keyboard_taken && view.renaming_pad == p;
  // During a rename the tab is measured from the typed text, so it and the tabs after it move as
  // the name grows.
  const std::string label(renaming && selected ? std::string_view(view.rename_text)
                                               : sound.name.sound_str());
  const float tw = widgets::text_width(step.ui, label, kTabTextSize) / bar.s;
  // `x` is where the label starts; the span adds the tab's own edges and the start of the next
  // label.
  const TabSpan span = tab_span(x, tw);
  const varne::Rect rect = bar.row(span.left, span.right - span.left);

  const varne::Color32 c = sound_color(sound);
  varne::Color32 text = c;
  if (selected) {
    step.ui.painter().rect_filled(rect, theme::fade(c, kSelectedFill));
  } else {
    widgets::hover_plate(step.ui, rect, c);
    text = theme::fade(c, kUnselectedText);
  }
  left_text(step.ui, bar.row(x, span.label_width), label, text);
  midi_flash(step, bar, p, span, text);

  widgets::hand_hover(step.ui, rect);
  const varne::Response r = step.ui.interact(
      varne::WidgetId::of("tab", {static_cast<std::int64_t>(p)}), rect, varne::Sense::click_only());
  // Tested before the plain click, so a response that reports both starts a rename instead of only
  // selecting the pad.
  if (r.double_clicked) {
    // Only a rename of another pad is committed here. One already running on this pad is kept, and
    // the check further down avoids restarting it and losing the typed text.
    if (view.keyboard_taken && view.renaming_pad != p) {
      commit_sound_rename(view, step.kit, step.changed);
    }
    view.page = 0;
    view.pad = p;
    close_popups(view);
    if (!(view.keyboard_taken && view.renaming_pad == p)) begin_sound_rename(view, step.kit, p);
  } else if (r.clicked()) {
    commit_sound_rename(view, step.kit, step.changed);
    view.page = 0;
    view.pad = p;
    close_popups(view);
  }
  // The state is read again instead of using `selected` and `renaming`, which predate the click. A
  // rename begun just now therefore shows its field in this pass, at least 90 points wide even for
  // a short name.
  if (view.keyboard_taken && view.renaming_pad == p && view.page == 0 && view.pad == p) {
    sound_name_field(step.ui, view, step.kit, p, bar.row(x, std::max(tw, kNameFieldWidth)),
                     step.changed);
  }
  return span.next_x;
}

void mix_tab(FrameStep& step, const Bar& bar, float x) {
  const float tw = bar.width(step.ui, "Mix & perform");
  // The plate and click area extend 6 points beyond the text on each side.
  const varne::Rect rect = bar.row(x - 6.0f, tw + 12.0f);
  varne::Color32 text = theme::TEXT_DIM;
  if (step.view.page == 1) {
    step.ui.painter().rect_filled(rect, theme::fade(theme::TEXT, kSelectedFill));
    text = theme::TEXT;
  } else {
    widgets::hover_plate(step.ui, rect, theme::TEXT);
  }
  left_text(step.ui, bar.row(x, tw), "Mix & perform", text);
  if (widgets::click(step.ui, varne::WidgetId::of("mixer-tab"), rect)) {
    commit_sound_rename(step.view, step.kit, step.changed);
    step.view.page = 1;
    close_popups(step.view);
  }
}

void tempo(FrameStep& step, const Bar& bar) {
  Patch& kit = step.kit;
  const bool midi = step.viz.midi();
  const std::int32_t bpm = shown_tempo(kit.clock_override, kit.clock_bpm, midi, step.viz.bpm(),
                                       step.host.host_bpm());
  const std::string_view label = tempo_label(kit.clock_override, midi);
  const float lw = bar.width(step.ui, label);
  const float bw = bar.width(step.ui, "BPM");
  // Measured from a fixed three-digit tempo, so the field and the "BPM" caption do not shift as
  // the value changes.
  const float vw = bar.width(step.ui, tempo_text(300));
  // Placed from the right: with a label of 40 and a value of 30, q = 1517 - 40 - 8 - 30 = 1439,
  // and "BPM" ends 8 points before that.
  const float q = kRightEdge - lw - kTempoGap - vw;

  left_text(step.ui, bar.row(q - kTempoGap - bw, bw), "BPM", theme::TEXT_DIM);
  const std::string text = tempo_text(bpm);
  const varne::Rect field = bar.row(q, vw);
  // The tempo can be edited only while the kit overrides the clock. Otherwise the value comes from
  // elsewhere and is drawn as a plain dim label.
  if (kit.clock_override) {
    kit.clock_bpm = edit_i32_parsed(step.ui, step.view, varne::WidgetId::of("clock-bpm"), field,
                                    kit.clock_bpm, 20, 300, 120, text, theme::TEXT, false,
                                    &widgets::parse_i32, step.changed);
  } else {
    centred_label(step.ui, field, text, theme::TEXT_DIM);
  }

  const varne::Rect sync = bar.row(kRightEdge - lw, lw);
  widgets::hover_plate(step.ui, sync, theme::TEXT);
  left_text(step.ui, sync, label, kit.clock_override ? theme::TEXT_DIM : theme::TEXT);
  if (widgets::click(step.ui, varne::WidgetId::of("clock-sync"), sync)) {
    // `clock_bpm` is left alone, so switching the override off and on again brings back the kit's
    // own tempo. The new label appears on the next pass.
    kit.clock_override = !kit.clock_override;
    step.changed = true;
  }
}

}  // namespace

void tabs(FrameStep& step) {
  const Bar bar{step.origin, theme::scale()};
  float x = wordmark(step, bar) + TABS_AFTER_WORDMARK;
  // Pads must be drawn in order, because each one's position depends on the width of those before
  // it.
  for (std::size_t p = 0; p < step.kit.sounds.size(); ++p) x = pad_tab(step, bar, p, x);
  mix_tab(step, bar, x);
  tempo(step, bar);
}

}  // namespace dobrix::sound
