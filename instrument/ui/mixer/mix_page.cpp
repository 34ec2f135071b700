/*
 * Builds the mixer and macro page anew on each call from the patch, the view state, the host and
 * the measured peaks. The page function fixes corner and scale and measures the columns, then
 * draws the header, a row per sound, the master row, the kit's macros and one sound macro area per
 * entry of view.macro_tabs. Drawing and input happen in the same step, so a widget's result is
 * written back at once and later widgets read the new value. Patch edits are reported through the
 * shared changed flag; level and pan also go to the host.
 */
#include "instrument/ui/mixer/mix_page.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "framework/ui/ui_pass.h"
#include "framework/ui/widget_id.h"
#include "instrument/core/name.h"
#include "instrument/core/patch.h"
#include "instrument/core/value_text.h"
#include "instrument/core/viz.h"
#include "instrument/ui/host/host.h"
#include "instrument/ui/macros/control_column.h"
#include "instrument/ui/macros/learn.h"
#include "instrument/ui/macros/macro_access.h"
#include "instrument/ui/macros/rename.h"
#include "instrument/ui/macros/slider_column.h"
#include "instrument/ui/macros/split.h"
#include "instrument/ui/meter/meter.h"
#include "instrument/ui/mixer/mix_layout.h"
#include "instrument/ui/mixer/mix_note.h"
#include "instrument/ui/param/param_key.h"
#include "instrument/ui/sound/sound_name.h"
#include "instrument/ui/sound/value_fields.h"
#include "instrument/ui/theme/theme.h"
#include "instrument/ui/view/view.h"
#include "instrument/ui/widgets/buttons.h"
#include "instrument/ui/widgets/hover.h"
#include "instrument/ui/widgets/labels.h"
#include "instrument/ui/widgets/typed_text.h"

namespace dobrix::mixer {
namespace {

// Lengths and positions here are design points. Apart from these first two, which place the page's
// corner, positions are measured from that corner, and PageFrame::at applies the scale.
constexpr float kPageLeft = 60.0f;
constexpr float kPageTop = 103.0f;
constexpr float kHeaderHeight = 19.0f;
constexpr float kRowsTop = 36.0f;
constexpr float kRowPitch = 40.0f;
constexpr float kRowHeight = 26.0f;
// One pitch below the sixth sound row: 36 + 40 * 6 = 276, so a new row pitch has to move it too.
constexpr float kMasterTop = 276.0f;
constexpr float kLargeText = 20.0f;
constexpr float kSmallText = 15.0f;
constexpr float kRenameMinWidth = 12.0f;
constexpr float kRenameGap = 8.0f;
constexpr float kNameFieldMinWidth = 90.0f;
constexpr float kMuteWidth = 60.0f;
constexpr float kMeterGap = 8.0f;
constexpr std::int32_t kLevelMax = 127;
constexpr std::int32_t kNoteMax = 127;
constexpr std::int32_t kLevelReset = 100;
constexpr std::int32_t kPanLimit = 63;
constexpr std::int32_t kNoteResetBase = 48;
constexpr std::int32_t kRicochetOffset = 12;
constexpr std::int32_t kReversedOffset = 24;
constexpr float kKitMacrosTop = 362.0f;
constexpr float kKitMacrosWidth = 1457.0f;
constexpr float kSoundAreaPitch = 743.5f;
// Two areas span the kit's width: 743.5 + 713.5 = 1457. mix_layout.cpp keeps its own copy of this
// width for choosing the tab text size.
constexpr float kSoundAreaWidth = 713.5f;
constexpr float kTabsTop = 604.0f;
constexpr float kTabInset = 6.0f;
constexpr float kTabPad = 12.0f;
constexpr float kTabAdvance = 16.0f;
constexpr float kSoundMacrosTop = 646.0f;
constexpr std::uint8_t kAccentAlpha = 0xb2;
constexpr std::uint8_t kOffAlpha = 0x99;
constexpr std::uint8_t kTabFillAlpha = 0x26;

// Design rectangles placed from the page's own corner.
struct PageFrame {
  varne::Point corner;
  float s;
  // Takes design points and returns a scaled rectangle. At scale 2 with the origin at 0 the corner
  // is 120, 206, so at(10, 36, 84, 26) spans x 140 to 308 and y 278 to 330.
  varne::Rect at(float x, float y, float w, float h) const {
    return {corner.x + s * x, corner.y + s * y, corner.x + s * (x + w), corner.y + s * (y + h)};
  }
};

varne::Color32 sound_color(const Sound& sound) {
  return varne::Color32::rgb(sound.color.r, sound.color.g, sound.color.b);
}

varne::WidgetId row_id(std::string_view family, std::size_t i) {
  return varne::WidgetId::of(family, {static_cast<std::int64_t>(i)});
}

// Just the rectangle's centre is used and no width limit is passed on, so text wider than the
// rectangle runs past both edges evenly.
void centred(const varne::Ui& ui, const varne::Rect& r, std::string_view text,
             varne::Color32 color, float size) {
  ui.painter().text_aligned({(r.x0 + r.x1) * 0.5f, (r.y0 + r.y1) * 0.5f}, varne::Align::Center,
                            varne::Align::Center, color, text, widgets::mono_font(size));
}

void left_text(const varne::Ui& ui, const varne::Rect& r, std::string_view text,
               varne::Color32 color, float size) {
  ui.painter().text_aligned({r.x0, (r.y0 + r.y1) * 0.5f}, varne::Align::Min, varne::Align::Center,
                            color, text, widgets::mono_font(size));
}

void header(const varne::Ui& ui, const PageFrame& f, const MixColumns& c) {
  const auto label = [&](float x, float w, std::string_view text) {
    centred(ui, f.at(x, 0, w, kHeaderHeight), text, theme::TEXT_DIM, kSmallText);
  };
  label(0, c.name, "sound");
  label(c.level, MIX_FIELD_WIDTH, "level");
  label(c.pan, MIX_FIELD_WIDTH, "pan");
  label(c.peak, c.meter, "peak");
  label(c.mute, kMuteWidth, "mute");
  label(c.note, MIX_FIELD_WIDTH, "note");
  label(c.ricochet, c.ricochet_width, "ricochet");
  label(c.reversed, c.reversed_width, "reversed");
}

// The name, or its open field, and the "[rename]" button after it.
void name_cell(const varne::Ui& ui, View& view, Patch& patch, const PageFrame& f, float y,
               std::size_t i, const MixColumns& c, bool& changed) {
  const Sound& sound = patch.sounds[i];
  const varne::Color32 color = sound_color(sound);
  // renaming_pad is heeded only together with keyboard_taken, so a value left in it does not open
  // a field.
  const bool renaming = view.keyboard_taken && view.renaming_pad == i;
  const std::string shown = renaming ? view.rename_text : std::string(sound.name.sound_str());
  // The measured width includes the scale; dividing it out gives design points, which
  // PageFrame::at multiplies again.
  const float shown_w = widgets::text_width(ui, shown, kLargeText) / f.s;
  left_text(ui, f.at(0, y, c.name, kRowHeight), shown, color, kLargeText);
  if (renaming) {
    sound::sound_name_field(ui, view, patch, i,
                            f.at(0, y, std::max(shown_w, kNameFieldMinWidth), kRowHeight),
                            changed);
    return;
  }
  // The button follows the drawn name, not the column: a name 70 wide puts it at 70 + 8 = 78, and
  // a name narrower than 12 counts as 12.
  const varne::Rect button =
      f.at(std::max(shown_w, kRenameMinWidth) + kRenameGap, y, c.rename + MIX_RENAME_PAD, kRowHeight);
  widgets::hover_plate(ui, button, color);
  centred(ui, button, "[rename]", theme::fade(color, kAccentAlpha), kSmallText);
  if (!widgets::click(ui, row_id("mix-rename", i), button)) return;
  // This pad's own open field has returned earlier, so a taken keyboard belongs to something else
  // here.
  if (view.keyboard_taken) {
    // Another pad's typed name is kept before this pad's field opens.
    if (view.renaming_pad < patch.sounds.size()) {
      // The bound check keeps renaming_pad from indexing past the sounds; when it is out of range
      // no name is stored, but the keyboard is still released.
      patch.sounds[view.renaming_pad].name =
          Name::submitted(view.rename_text, static_cast<int>(view.renaming_pad));
    }
    view.keyboard_taken = false;
    view.rename_fresh = false;
    changed = true;
  }
  // Comes after the old field is closed and its text stored, since the view holds one rename text
  // for all pads.
  sound::begin_sound_rename(view, patch, i);
}

void sound_row(const varne::Ui& ui, View& view, Patch& patch, HostSurface& host, Viz& viz,
               const PageFrame& f, std::size_t i, const MixColumns& c, bool& changed) {
  const float y = kRowsTop + kRowPitch * static_cast<float>(i);
  name_cell(ui, view, patch, f, y, i, c, changed);
  Sound& sound = patch.sounds[i];
  const varne::Color32 color = sound_color(sound);
  const auto s8 = static_cast<std::uint8_t>(i);
  const bool automating = host.automates();

  // While the host automates, the value shown and edited is the host's, and the patch's copy may
  // differ from it.
  const std::int32_t level = automating ? host.level(s8) : sound.level;
  const std::int32_t new_level = sound::edit_host_parsed(
      ui, view, row_id("mix-level", i), f.at(c.level, y, MIX_FIELD_WIDTH, kRowHeight), level, 0,
      kLevelMax, kLevelReset, "- " + fmt_000(level) + " +", color, ParamKey::level(s8), host,
      widgets::parse_i32, changed);
  // An edit goes to both the host and the patch. Without one neither is written here, so a value
  // moved by the host alone is not copied into the patch by this row.
  if (new_level != level) {
    host.set_level(s8, new_level);
    sound.level = new_level;
  }

  const std::int32_t pan = automating ? host.pan(s8) : sound.pan;
  const std::int32_t new_pan = sound::edit_host_parsed(
      ui, view, row_id("mix-pan", i), f.at(c.pan, y, MIX_FIELD_WIDTH, kRowHeight), pan,
      -kPanLimit, kPanLimit, 0, "- " + fmt_pan(pan) + " +", color, ParamKey::pan(s8), host,
      widgets::parse_i32, changed);
  if (new_pan != pan) {
    host.set_pan(s8, new_pan);
    sound.pan = new_pan;
  }

  const auto [left, right] = viz.sound_peak(i);
  meter::pair(ui, f.at(c.peak, y, c.meter_bar, kRowHeight),
              f.at(c.peak + c.meter_bar + kMeterGap, y, c.meter_label, kRowHeight),
              theme::TEXT_DIM, left, right);

  // The label is chosen before the click is handled, so a toggle shows from the next call on.
  bool& muted = patch.mixer.mute[i];
  if (widgets::toggle(ui, row_id("mix-mute", i), f.at(c.mute, y, kMuteWidth, kRowHeight),
                      muted ? "MUTE" : "--", muted, color)) {
    muted = !muted;
    changed = true;
  }

  const std::int32_t reset = kNoteResetBase + static_cast<std::int32_t>(i);
  // The three fields edit one note in turn, each starting from what the one before returned.
  // Raising note 60 to 61 here makes the next two show 73 and 85 in the same pass, and an edit in
  // either of those comes back with its offset removed.
  std::int32_t note = mix_note(ui, view, row_id("mix-note", i),
                               f.at(c.note, y, MIX_FIELD_WIDTH, kRowHeight), sound.note, 0, reset,
                               color, changed);
  note = mix_ricochet(
      ui, view, row_id("mix-ricochet", i),
      f.at(MixColumns::field_x(c.ricochet, c.ricochet_width), y, MIX_FIELD_WIDTH, kRowHeight),
      note, kRicochetOffset, reset, color, changed);
  note = mix_ricochet(
      ui, view, row_id("mix-reversed", i),
      f.at(MixColumns::field_x(c.reversed, c.reversed_width), y, MIX_FIELD_WIDTH, kRowHeight),
      note, kReversedOffset, reset, color, changed);
  // Clamped before the cast, since a value outside 0 to 255 would wrap in the 8-bit note.
  sound.note = static_cast<std::uint8_t>(std::clamp(note, 0, kNoteMax));
}

void master_row(const varne::Ui& ui, View& view, Patch& patch, Viz& viz, const PageFrame& f,
                const MixColumns& c, bool& changed) {
  const float y = kMasterTop;
  left_text(ui, f.at(0, y, c.name, kRowHeight), "master", theme::TEXT, kLargeText);
  std::int32_t& master = patch.mixer.master;
  master = sound::edit_i32_parsed(ui, view, varne::WidgetId::of("mix-master"),
                                  f.at(c.level, y, MIX_FIELD_WIDTH, kRowHeight), master, 0,
                                  kLevelMax, kLevelReset, "- " + fmt_000(master) + " +",
                                  theme::TEXT, true, widgets::parse_i32, changed);
  // The master's bars are twice as wide as a sound's, which moves its read-out right by one bar
  // width.
  const float bars = 2.0f * c.meter_bar;
  const auto [left, right] = viz.master_peak();
  meter::pair(ui, f.at(c.peak, y, bars, kRowHeight),
              f.at(c.peak + bars + kMeterGap, y, c.meter_label, kRowHeight), theme::TEXT, left,
              right);
  const float clip_w = std::max(widgets::text_width(ui, "[soft clip]", kSmallText) / f.s, 1.0f);
  const varne::Rect clip =
      f.at(c.peak + bars + kMeterGap + c.meter_label + MIX_COLUMN_GAP, y, clip_w, kRowHeight);
  bool& soft = patch.mixer.soft_clip;
  widgets::hover_plate(ui, clip, theme::TEXT);
  centred(ui, clip, "[soft clip]", soft ? theme::TEXT : theme::TEXT_DIM, kSmallText);
  if (widgets::click(ui, varne::WidgetId::of("mix-soft-clip"), clip)) {
    soft = !soft;
    changed = true;
  }
}

void sound_tabs(const varne::Ui& ui, View& view, Patch& patch, const PageFrame& f, std::size_t h,
                float left, bool& changed) {
  std::array<std::string_view, kSounds> names{};
  for (std::size_t k = 0; k < names.size(); ++k) names[k] = patch.sounds[k].name.as_str();
  // One size serves the whole strip, so a long name in one tab can shrink them all together.
  const float size = tab_text_size(macros::design_widths(ui), names);
  float cursor = left;
  for (std::size_t k = 0; k < patch.sounds.size(); ++k) {
    const Sound& sound = patch.sounds[k];
    const varne::Color32 color = sound_color(sound);
    const std::string_view text = sound.name.sound_str();
    const float w = std::max(widgets::text_width(ui, text, size) / f.s, TAB_NAME_MIN);
    // A name 50 wide at cursor 0 gets a plate from -6 to 56; the cursor moves on to 66, so the
    // next plate starts at 60 and 4 points stay free between them.
    const varne::Rect tab = f.at(cursor - kTabInset, kTabsTop, w + kTabPad, kRowHeight);
    const bool selected = view.macro_tabs[h] == k;
    if (selected) {
      ui.painter().rect_filled(tab, theme::fade(color, kTabFillAlpha));
    } else {
      widgets::hover_plate(ui, tab, color);
    }
    left_text(ui, f.at(cursor, kTabsTop, w, kRowHeight), text,
              selected ? color : theme::fade(color, kOffAlpha), size);
    // Each area lists the same sounds, so the id carries the area as well as the sound to keep the
    // tabs distinct.
    const varne::WidgetId id = varne::WidgetId::of(
        "macro-tab", {static_cast<std::int64_t>(h), static_cast<std::int64_t>(k)});
    if (widgets::click(ui, id, tab)) {
      // Runs while macro_tabs still holds the previous choice. Choosing a tab is view state and
      // does not itself set changed.
      macros::commit_rename(patch, view, changed);
      view.macro_tabs[h] = k;
    }
    cursor += w + kTabAdvance;
  }
}

void sound_area(const varne::Ui& ui, View& view, Patch& patch, HostSurface& host, Viz& viz,
                const PageFrame& f, std::size_t h, bool& changed) {
  const float left = kSoundAreaPitch * static_cast<float>(h);
  sound_tabs(ui, view, patch, f, h, left, changed);
  // Read after the tabs have run, so a click switches the sliders in the same pass. The cap keeps
  // a stored tab number beyond the last sound from indexing past the array.
  const std::size_t s = std::min<std::size_t>(view.macro_tabs[h], kSounds - 1);
  const varne::Color32 color = sound_color(patch.sounds[s]);
  const macros::Split split = macros::split(ui, kSoundMacros, kSoundAreaWidth);
  for (std::size_t k = 0; k < static_cast<std::size_t>(kSoundMacros); ++k) {
    macros::slider_column(ui, view, patch, host, viz, f.corner,
                          left + split.column * static_cast<float>(k), kSoundMacrosTop,
                          split.column, h, MacroRef::of_sound(s, k), color, changed);
  }
  macros::control_column(ui, view, patch, host, f.corner, left + split.column * kSoundMacros,
                         kSoundMacrosTop, split.control, viz, h, s, color, changed);
}

}  // namespace

void page(const varne::Ui& ui, View& view, Patch& patch, HostSurface& host, Viz& viz,
          varne::Point origin, bool& changed) {
  const float s = theme::scale();
  const PageFrame f{{origin.x + s * kPageLeft, origin.y + s * kPageTop}, s};
  const MixColumns c = mix_columns(macros::design_widths(ui));
  header(ui, f, c);
  for (std::size_t i = 0; i < patch.sounds.size(); ++i) {
    sound_row(ui, view, patch, host, viz, f, i, c, changed);
  }
  master_row(ui, view, patch, viz, f, c, changed);

  // Called once per pass, ahead of the kit's and the sounds' macro columns, so the sliders drawn
  // below already see any change it makes to the view or the patch.
  macros::learn(view, patch, viz, changed);

  const macros::Split kit = macros::split(ui, kKitMacros, kKitMacrosWidth);
  for (std::size_t j = 0; j < static_cast<std::size_t>(kKitMacros); ++j) {
    // The kit's columns pass area 0, as the first sound area does; the global reference here, and
    // the empty sound given to the control column below, mark them as the kit's.
    macros::slider_column(ui, view, patch, host, viz, f.corner, kit.column * static_cast<float>(j),
                          kKitMacrosTop, kit.column, 0, MacroRef::global(j), theme::TEXT, changed);
  }
  macros::control_column(ui, view, patch, host, f.corner, kit.column * kKitMacros, kKitMacrosTop,
                         kit.control, viz, 0, std::nullopt, theme::TEXT, changed);
  for (std::size_t h = 0; h < view.macro_tabs.size(); ++h) {
    sound_area(ui, view, patch, host, viz, f, h, changed);
  }
}

}  // namespace dobrix::mixer
