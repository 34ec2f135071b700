/*
 * Draws the bottom line and acts on its clicks in the same pass. The read-outs run from the left
 * edge, while "[settings]", the scale caption and the page's buttons are placed from the right
 * edge inwards, each needing the measured width of the one before. `BarPlace` turns design points
 * into screen positions for both halves. A button click goes to `press`, which changes the view or
 * kit directly or posts a file request to the view's mailbox.
 */
#include "instrument/ui/frame/status_bar.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "framework/ui/ui_pass.h"
#include "framework/ui/widget_id.h"
#include "instrument/ui/files/busy.h"
#include "instrument/ui/files/file_work.h"
#include "instrument/ui/host/host_push.h"
#include "instrument/ui/library_steps/kit_step.h"
#include "instrument/ui/macros/rename.h"
#include "instrument/ui/library_steps/preset_step.h"
#include "instrument/ui/sound/bar_buttons.h"
#include "instrument/ui/sound/page_look.h"
#include "instrument/ui/sound/sound_name.h"
#include "instrument/ui/sound/status_texts.h"
#include "instrument/ui/sound/voice_dots.h"
#include "instrument/ui/theme/theme.h"
#include "instrument/ui/view/confirm_kind.h"
#include "instrument/ui/widgets/buttons.h"
#include "instrument/ui/widgets/hover.h"
#include "instrument/ui/widgets/labels.h"

namespace dobrix::sound {
namespace {

using namespace std::chrono_literals;

constexpr float kTextSize = 14.0f;
constexpr float kTop = 991.0f;
constexpr float kHeight = 18.0f;
// The vertical centre of the row: 991 + 18 / 2 = 1000. It has to move together with `kTop` and
// `kHeight`.
constexpr float kMiddle = 1000.0f;
constexpr float kLeft = 60.0f;
constexpr float kRight = 1517.0f;
constexpr float kDotRadius = 3.5f;
constexpr float kArrowMinWidth = 16.0f;
constexpr std::uint8_t kCaptionAlpha = 178;
constexpr std::uint8_t kSettingsAlpha = 153;
constexpr varne::Color32 kDim = theme::TEXT_DISABLED;
constexpr varne::Color32 kRed = varne::Color32::rgb(0xff, 0x46, 0x5f);
constexpr auto kStepFlash = 50ms;

// Positions on the bar, in design points.
struct BarPlace {
  const varne::Ui& ui;
  varne::Point origin;
  float s;

  float w(std::string_view text) const {
    // The measured width is divided by the scale to get design points. The floor of 1 keeps an
    // empty caption from giving a rectangle without width.
    return std::max(widgets::text_width(ui, text, kTextSize) / s, 1.0f);
  }
  varne::Rect span(float x, float width) const {
    return {origin.x + s * x, origin.y + s * kTop, origin.x + s * (x + width),
            origin.y + s * (kTop + kHeight)};
  }
  // `x` is the left edge of the text for `Align::Min` and its middle for `Align::Center`.
  void text(float x, std::string_view t, varne::Color32 color, varne::Align h = varne::Align::Min)
      const {
    ui.painter().text_aligned({origin.x + s * x, origin.y + s * kMiddle}, h, varne::Align::Center,
                              color, t, widgets::mono_font(kTextSize));
  }
};

void read_outs(FrameStep& step, const BarPlace& bar) {
  const float cpu = step.viz.cpu();
  bar.text(kLeft, cpu_text(cpu), cpu_alarm(cpu) ? kRed : kDim);
  // Offsets use the widest possible read-out, not the current one, so the voice count and the dots
  // stay put as the digits change.
  const float voices_x = kLeft + bar.w(CPU_WIDEST) + 12.0f;
  bar.text(voices_x, voices_text(step.viz.voices()), kDim);

  const float x0 = voices_x + bar.w(VOICES_WIDEST) + 16.0f;
  varne::Painter painter = step.ui.painter();
  for (std::size_t p = 0; p < step.kit.sounds.size(); ++p) {
    std::array<float, VOICE_SLOTS> amps{};
    std::array<std::uint32_t, VOICE_SLOTS> ages{};
    for (std::size_t k = 0; k < VOICE_SLOTS; ++k) {
      amps[k] = step.viz.voice_amp(p, k);
      ages[k] = step.viz.voice_age(p, k);
    }
    // Each pad has a column 12 points wide with its dots on the centre line: pad 0 sits at x0 + 6,
    // pad 1 at x0 + 18.
    const float cx = step.origin.x + bar.s * (x0 + 12.0f * static_cast<float>(p) + 6.0f);
    const varne::Color32 c = sound_color(step.kit.sounds[p]);
    for (const VoiceDot& dot : voice_dots(amps, ages)) {
      painter.circle_filled(cx, step.origin.y + bar.s * dot.y, kDotRadius * bar.s,
                            theme::fade(c, dot.alpha));
    }
  }
}

bool file_button(BarButton b) {
  return b == BarButton::LoadSound || b == BarButton::SaveSound || b == BarButton::LoadKit ||
         b == BarButton::SaveKit;
}

bool lit(const View& view, BarButton b) {
  // Slot 0 holds the time of the last step back and slot 1 of the last step forward. An empty slot
  // never lights, and the arrow stays lit up to and including 50 ms.
  const auto flashing = [&](std::size_t i) {
    const auto& t = view.preset_step_times[i];
    return t && std::chrono::steady_clock::now() - *t <= kStepFlash;
  };
  switch (b) {
    case BarButton::ShowWires:
      return view.wires_shown;
    case BarButton::MidiLearn:
      return view.learn_armed;
    case BarButton::Prev:
      return flashing(0);
    case BarButton::Next:
      return flashing(1);
    default:
      return false;
  }
}

// The arrows and the preset button get different ids on the kit page, so the two pages do not
// share widget state for them.
std::string_view button_id(BarButton b, bool kit_page) {
  switch (b) {
    case BarButton::MidiLearn:
      return "midi-learn";
    case BarButton::ShowWires:
      return "show-wires";
    case BarButton::History:
      return "history";
    case BarButton::LoadSound:
      return "load-sound";
    case BarButton::SaveSound:
      return "save-sound";
    case BarButton::LoadKit:
      return "load-kit";
    case BarButton::SaveKit:
      return "save-kit";
    case BarButton::Prev:
      return kit_page ? "kit-preset-prev" : "preset-prev";
    case BarButton::Presets:
      return kit_page ? "load-kit-preset" : "load-preset";
    case BarButton::Next:
      return kit_page ? "kit-preset-next" : "preset-next";
  }
  return {};
}

void toggle_learn(FrameStep& step) {
  View& view = step.view;
  if (!view.learn_armed) {
    // A rename in progress is committed before learning is armed. Arming also drops any earlier
    // learn target and closes the open menu.
    macros::commit_rename(step.kit, step.view, step.changed);
    view.learn_armed = true;
    view.learn.reset();
    view.menu.reset();
    view.menu_fresh = false;
  } else {
    view.learn_armed = false;
    view.learn.reset();
  }
  // A controller conflict question belongs to the learn session that raised it, so it goes on both
  // arming and disarming. Other questions stay open.
  if (view.confirm && view.confirm->kind.as<ConfirmKind::CcConflict>() != nullptr) {
    view.clear_confirm();
  }
}

void press(FrameStep& step, BarButton b, bool redo, const varne::Rect& rect) {
  View& view = step.view;
  const bool kit_page = view.page == 1;
  switch (b) {
    case BarButton::MidiLearn:
      toggle_learn(step);
      break;
    case BarButton::ShowWires:
      view.wires_shown = !view.wires_shown;
      break;
    case BarButton::History:
      // Only a step that was really applied is sent on. The host then gets the sounds and the MIDI
      // channel again, since either may differ in the restored kit.
      if (view.apply_history(step.kit, redo)) {
        push_host_sounds(step.host, step.kit);
        step.host.set_midi_channel(step.kit.midi_channel);
        step.changed = true;
      }
      break;
    case BarButton::LoadSound:
      // Loading a sound only toggles a question here, while loading a kit posts its request at
      // once.
      view.toggle_confirm(ConfirmKind::LoadSound{view.pad}, rect);
      break;
    case BarButton::SaveSound:
      // The button's rectangle is stored before the request goes out, so the anchor already
      // matches this save.
      view.save_anchor = rect;
      files::request_save_sound(view.mailbox, view.pad, step.kit.sounds.at(view.pad));
      break;
    case BarButton::LoadKit:
      files::request_load_kit(view.mailbox);
      break;
    case BarButton::SaveKit:
      view.save_anchor = rect;
      files::request_save_kit(view.mailbox, step.kit);
      break;
    case BarButton::Prev:
    case BarButton::Next: {
      const int direction = b == BarButton::Prev ? -1 : 1;
      if (kit_page) {
        step_kit(step, direction);
      } else {
        step_preset(step, view.pad, direction);
      }
      break;
    }
    case BarButton::Presets:
      // While the page's reveal hold is set, the press is ignored and the menu stays as it is.
      if (kit_page ? !view.kit_reveal_hold : !view.preset_reveal_hold) {
        if (kit_page) {
          view.toggle_menu(MenuKind::Kits{}, rect);
        } else {
          view.toggle_menu(MenuKind::Presets{}, rect);
        }
      }
      break;
  }
}

void page_buttons_row(FrameStep& step, const BarPlace& bar, float right) {
  View& view = step.view;
  // The history button means redo only when nothing is left to undo: with both available it
  // undoes. The choice is fixed before the loop, so the caption drawn and the action taken agree.
  const bool redo = !view.undo && view.redo;
  const std::span<const BarButton> buttons = page_buttons(view.page);
  // Widths and gaps are filled in button order, because the loop below uses one index for buttons,
  // widths and left edges.
  std::vector<float> widths;
  std::vector<float> gaps;
  for (BarButton b : buttons) {
    const float w = bar.w(bar_caption(b, redo));
    // A narrow arrow is widened to give a usable target: one measuring 9 points takes 16.
    widths.push_back(b == BarButton::Prev || b == BarButton::Next ? std::max(w, kArrowMinWidth)
                                                                  : w);
    gaps.push_back(gap_after(b));
  }
  const std::vector<float> lefts = row_lefts(widths, gaps, right);

  const bool sound_page = view.page == 0;
  const varne::Color32 plate =
      sound_page ? sound_color(step.kit.sounds.at(view.pad)) : theme::TEXT;
  const varne::Color32 caption_color = theme::fade(plate, kCaptionAlpha);
  // Read once, so the file buttons of one pass all show the same state even if the flag flips
  // meanwhile.
  const bool busy = files::BUSY.load();
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    const BarButton b = buttons[i];
    const varne::Rect rect = bar.span(lefts[i], widths[i]);
    // The anchor is refreshed on every pass, not just on a click, so it follows the button when
    // the row shifts.
    if (b == BarButton::Presets) (sound_page ? view.presets_anchor : view.kits_anchor) = rect;
    const bool disabled = (b == BarButton::History && !view.undo && !view.redo) ||
                          (file_button(b) && busy);
    const std::string_view caption = bar_caption(b, redo);
    // Arrows may be wider than their glyph because of the minimum width, so they are centred
    // instead of drawn from the left.
    const bool centred = b == BarButton::Prev || b == BarButton::Next;
    varne::Color32 color = kDim;
    if (!disabled) {
      widgets::hover_plate(step.ui, rect, plate);
      color = lit(view, b) ? theme::TEXT : caption_color;
    }
    if (centred) {
      bar.text(lefts[i] + widths[i] * 0.5f, caption, color, varne::Align::Center);
    } else {
      bar.text(lefts[i], caption, color);
    }
    // A disabled button is drawn dim but never reaches the click test, so it cannot call `press`.
    if (disabled) continue;
    if (widgets::click(step.ui, varne::WidgetId::of(button_id(b, view.page == 1)), rect)) {
      press(step, b, redo, rect);
    }
  }
}

}  // namespace

void status_bar(FrameStep& step) {
  const BarPlace bar{step.ui, step.origin, theme::scale()};
  read_outs(step, bar);

  View& view = step.view;
  // Works inwards from the right edge. If "[settings]" measures 80 and the scale caption 100, then
  // r = 1437, s_left = 1321 and the button row is given 1305 as its right limit.
  const float r = kRight - bar.w("[settings]");
  const std::string scale_caption = "scale " + std::to_string(view.scale_percent) + "% \u25bc";
  // The width follows the current percentage, so going from two digits to three moves the buttons
  // left.
  const float scale_w = bar.w(scale_caption);
  const float s_left = r - 16.0f - scale_w;
  page_buttons_row(step, bar, s_left - 16.0f);

  const varne::Rect scale_rect = bar.span(s_left, scale_w);
  widgets::hover_plate(step.ui, scale_rect, theme::TEXT);
  bar.text(s_left, scale_caption, kDim);
  if (widgets::click(step.ui, varne::WidgetId::of("ui-scale"), scale_rect)) {
    view.toggle_menu(MenuKind::UiScale{}, scale_rect);
  }

  const varne::Rect settings = bar.span(r, kRight - r);
  widgets::hover_plate(step.ui, settings, theme::TEXT);
  bar.text(r, "[settings]",
           view.page == 2 ? theme::TEXT : theme::fade(theme::TEXT, kSettingsAlpha));
  if (widgets::click(step.ui, varne::WidgetId::of("settings-tab"), settings)) {
    // The rename is committed before the page changes, so typed text is not left pending. The menu
    // and any open question then close, as they belong to the page being left.
    commit_sound_rename(view, step.kit, step.changed);
    view.page = 2;
    view.menu.reset();
    view.menu_fresh = false;
    view.clear_confirm();
  }
}

}  // namespace dobrix::sound
