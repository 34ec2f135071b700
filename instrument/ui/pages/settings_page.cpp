/*
 * Draws the settings page and handles its clicks in one pass per frame: the audio block when the
 * host has an audio output, then MIDI, then the keyboard shortcuts. A Grid turns design points
 * into scaled rectangles, so the groups work in unscaled numbers, each stacked from a vertical
 * offset. Selector rows show the current answer, and a click on one just toggles its popup menu;
 * picking from that menu is not handled here. The toggles and the velocity field send their edits
 * straight to keys::update.
 */
#include "instrument/ui/pages/settings_page.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "framework/ui/ui_pass.h"
#include "framework/ui/widget_id.h"
#include "instrument/core/value_text.h"
#include "instrument/ui/prefs/keys_cache.h"
#include "instrument/ui/sound/value_fields.h"
#include "instrument/ui/theme/theme.h"
#include "instrument/ui/view/menu_kind.h"
#include "instrument/ui/widgets/buttons.h"
#include "instrument/ui/widgets/hover.h"
#include "instrument/ui/widgets/labels.h"
#include "instrument/ui/widgets/typed_text.h"

namespace dobrix::settings {

namespace {

constexpr float kSettingsTextSize = 20.0f;
constexpr float kRowHeight = 26.0f;
constexpr float kTitleHeight = 19.0f;
constexpr float kTitleWidth = 420.0f;
constexpr float kControlX = 180.0f;
constexpr float kToggleWidth = 64.0f;
constexpr float kVelocityWidth = 84.0f;
// The audio title starts at 196 and is 19 high, so it ends at 215, and 245 leaves 30 points before
// MIDI. The keyboard group keeps the same gap: the MIDI title ends at g + 95 and the first
// shortcut row starts at g + 125.
constexpr float kMidiAfterAudio = 245.0f;
constexpr std::uint8_t kLabelAlpha = 0xB2;
constexpr std::string_view kSelectorArrow = " \u25bc";
// keys_group picks these by position, so their order is tied to its rows.
constexpr std::array<std::string_view, 4> kKeyLabels = {
    "change preset with < >", "trigger sounds on 1-6", "1-6 plays", "velocity"};
// Indexed by the numeric value of the trigger_play setting, so reordering these texts would change
// the name shown for a stored value.
constexpr std::array<std::string_view, 3> kPlayTexts = {"normal", "ricochet", "reversed"};

// Design positions from the page origin, scaled.
struct Grid {
  varne::Point o;
  float s;

  // With o at (120, 206) and s = 2, rect(180, 40, 200, 26) runs from (480, 286) to (880, 338). The
  // origin is already in screen units and is not scaled again.
  varne::Rect rect(float x, float y, float w, float h) const {
    return {o.x + x * s, o.y + y * s, o.x + (x + w) * s, o.y + (y + h) * s};
  }
  varne::Rect row(float x, float y, float w) const { return rect(x, y, w, kRowHeight); }
};

void row_text(const varne::Ui& ui, const Grid& grid, float x, float y, std::string_view text,
              varne::Color32 color) {
  // Zero width is enough, since only the left edge and the vertical middle are used.
  const varne::Rect r = grid.row(x, y, 0.0f);
  ui.painter().text_aligned({r.x0, (r.y0 + r.y1) * 0.5f}, varne::Align::Min, varne::Align::Center,
                            color, text, widgets::mono_font(kSettingsTextSize));
}

void row_label(const varne::Ui& ui, const Grid& grid, float y, std::string_view text) {
  row_text(ui, grid, 0.0f, y, text, theme::fade(theme::TEXT, kLabelAlpha));
}

// A selector row's control; a click opens (or closes) its menu.
void selector_row(FrameStep& step, const Grid& grid, float y, float width, std::string_view id,
                  std::string_view text, MenuKind kind) {
  // One rectangle serves the face, the click test and the menu request, so they cannot drift
  // apart. The text is a view, often of a caller's temporary string, which lives until this call
  // returns.
  const varne::Rect r = grid.row(kControlX, y, width);
  selector(step.ui, r, text);
  if (widgets::click(step.ui, varne::WidgetId::of(id), r)) step.view.toggle_menu(kind, r);
}

void group(const varne::Ui& ui, const Grid& grid, float y, float width, std::string_view title) {
  widgets::group_title(ui, grid.rect(0.0f, y, width, kTitleHeight), title, theme::TEXT);
}

// The channel a selector shows, 1-based, held to the device's channels.
std::string channel_text(std::size_t channel, std::size_t last) {
  // Only the text is held to the range; the host's value stays as it is. On a two-channel device
  // last is 1, so channel 0 shows as "1" and a stored channel 5 as "2".
  return std::to_string(std::min(channel, last) + 1);
}

void audio_group(FrameStep& step, const Grid& grid) {
  HostSurface& host = step.host;
  row_label(step.ui, grid, 0.0f, "output");
  const std::optional<std::string> device = host.audio_device();
  selector_row(step, grid, 0.0f, 315.0f, "settings-audio-device",
               device ? *device : "system default", MenuKind::AudioDevice{});
  row_label(step.ui, grid, 40.0f, "sample rate");
  selector_row(step, grid, 40.0f, 200.0f, "settings-sample-rate",
               std::to_string(host.audio_sample_rate()) + " Hz", MenuKind::SampleRate{});
  row_label(step.ui, grid, 80.0f, "buffer");
  const std::optional<std::uint32_t> buffer = host.audio_buffer_size();
  selector_row(step, grid, 80.0f, 200.0f, "settings-buffer-size",
               buffer ? std::to_string(*buffer) : "default", MenuKind::BufferSize{});
  const std::size_t channels = host.audio_device_channels();
  // With no channels, channels - 1 would wrap to a huge size_t; last becomes 0 instead and both
  // selectors show "1".
  const std::size_t last = channels > 0 ? channels - 1 : 0;
  row_label(step.ui, grid, 120.0f, "left out");
  selector_row(step, grid, 120.0f, 200.0f, "settings-audio-left",
               channel_text(host.audio_left_channel(), last), MenuKind::LeftChannel{});
  row_label(step.ui, grid, 160.0f, "right out");
  selector_row(step, grid, 160.0f, 200.0f, "settings-audio-right",
               channel_text(host.audio_right_channel(), last), MenuKind::RightChannel{});
  group(step.ui, grid, 196.0f, kTitleWidth, "audio");
}

void midi_group(FrameStep& step, const Grid& grid, float g) {
  row_label(step.ui, grid, g, "device");
  if (step.host.midi_input_available()) {
    const std::optional<std::string> device = step.host.midi_device();
    // The empty optional has to be tested before the name is read. The name "*" stands for all
    // inputs; other names are shown unchanged.
    const std::string text = !device ? "none" : *device == "*" ? "all" : *device;
    selector_row(step, grid, g, 315.0f, "settings-midi-device", text, MenuKind::MidiDevice{});
  } else {
    // The host owns MIDI input: shown, never chosen here.
    row_text(step.ui, grid, kControlX, g, "host", theme::TEXT_DIM);
  }
  row_label(step.ui, grid, g + 40.0f, "channel");
  // 0 means all channels and other values are already 1-based, so nothing is added here, unlike
  // the audio channels.
  const std::uint8_t channel = step.kit.midi_channel;
  selector_row(step, grid, g + 40.0f, 160.0f, "settings-midi-channel",
               channel == 0 ? "all" : std::to_string(channel), MenuKind::MidiChannel{});
  group(step.ui, grid, g + 76.0f, kTitleWidth, "midi");
}

// The widest of the texts at the settings size, in design points.
template <std::size_t N>
float widest(const varne::Ui& ui, const std::array<std::string_view, N>& texts,
             std::string_view suffix, float s) {
  float w = 0.0f;
  for (std::string_view text : texts) {
    // The measured width is in scaled units; dividing by s brings it back to design points,
    // because Grid multiplies by s again.
    w = std::max(w, widgets::text_width(ui, std::string(text) + std::string(suffix),
                                        kSettingsTextSize) / s);
  }
  return w;
}

void keys_group(FrameStep& step, const Grid& grid, float g) {
  const varne::Ui& ui = step.ui;
  // One copy serves the whole group, so an update sent by an upper row does not alter what the
  // rows below it draw in this pass.
  const keys::Keys settings = keys::get();
  const float col = 24.0f + widest(ui, kKeyLabels, "", grid.s);
  // Measured over all the choices with the arrow included, so the clickable rectangle fits each of
  // them and keeps its size when the choice changes.
  const float w_play = widest(ui, kPlayTexts, kSelectorArrow, grid.s);

  row_label(ui, grid, g + 125.0f, kKeyLabels[0]);
  if (widgets::toggle(ui, varne::WidgetId::of("keys-preset"), grid.row(col, g + 125.0f, kToggleWidth),
                      settings.preset_keys ? "ON" : "OFF", settings.preset_keys, theme::TEXT)) {
    // The message carries the state shown when the user clicked, not the new one.
    keys::update(keys::InvertPresetKeys{settings.preset_keys});
  }
  row_label(ui, grid, g + 165.0f, kKeyLabels[1]);
  if (widgets::toggle(ui, varne::WidgetId::of("keys-trigger"),
                      grid.row(col, g + 165.0f, kToggleWidth), settings.trigger_keys ? "ON" : "OFF",
                      settings.trigger_keys, theme::TEXT)) {
    keys::update(keys::InvertTriggerKeys{settings.trigger_keys});
  }
  row_label(ui, grid, g + 205.0f, kKeyLabels[2]);
  const varne::Rect play = grid.row(col, g + 205.0f, w_play);
  // The modulo keeps an unexpected value inside the array: 3 would show "normal".
  selector(ui, play, kPlayTexts[static_cast<std::size_t>(settings.trigger_play) % kPlayTexts.size()]);
  if (widgets::click(ui, varne::WidgetId::of("keys-play"), play)) {
    step.view.toggle_menu(MenuKind::KeysPlay{}, play);
  }
  row_label(ui, grid, g + 245.0f, kKeyLabels[3]);
  const std::int32_t velocity = keys::clamp_velocity(settings.trigger_velocity);
  bool edited = false;
  const std::int32_t typed = sound::edit_i32_parsed(
      ui, step.view, varne::WidgetId::of("keys-velocity"), grid.row(col, g + 245.0f, kVelocityWidth),
      velocity, 0, 127, 127, "- " + fmt_000(velocity) + " +", theme::TEXT, true, widgets::parse_i32,
      edited);
  // Compared with the clamped value the field was given, so clamping a stored value for display
  // does not by itself write it back.
  if (typed != velocity) keys::update(keys::SetVelocity{typed});
  // The title spans at least 420 points, and more when the label column plus the wider control
  // needs it. The toggles are left out because, at 64, they are narrower than the velocity field.
  group(ui, grid, g + 281.0f, std::max(col + std::max(w_play, kVelocityWidth), kTitleWidth),
        "keyboard shortcuts");
}

}  // namespace

void selector(const varne::Ui& ui, const varne::Rect& rect, std::string_view text) {
  const std::string face = std::string(text) + std::string(kSelectorArrow);
  // The highlight gets the measured width of the text and arrow, not the width of the rectangle.
  widgets::hover_span(ui, rect, theme::TEXT, rect.x0,
                      widgets::text_width(ui, face, kSettingsTextSize));
  ui.painter().text_aligned({rect.x0, (rect.y0 + rect.y1) * 0.5f}, varne::Align::Min,
                            varne::Align::Center, theme::TEXT, face,
                            widgets::mono_font(kSettingsTextSize));
}

void page(FrameStep& step) {
  const float s = theme::scale();
  // Grid scales offsets but not its origin, so the 60 and 103 point margins are scaled here.
  const Grid grid{{step.origin.x + 60.0f * s, step.origin.y + 103.0f * s}, s};
  // Without an audio block MIDI moves up to 0 and the first shortcut row sits at 125; with one,
  // that row sits at 245 + 125 = 370.
  float g = 0.0f;
  if (step.host.audio_output_available()) {
    audio_group(step, grid);
    g = kMidiAfterAudio;
  }
  midi_group(step, grid, g);
  keys_group(step, grid, g);
}

}  // namespace dobrix::settings
