/*
 * Runs the open popup menu for a frame: tree menus for presets and kits, a list menu for the rest.
 * reveal_menus has to come before draw_menu, as it reads menu_fresh and prepares the reveal flags
 * that drawing uses up; place_menu stores the menu's rectangle, and draw_menu shows the menu and
 * acts on the answer. A tree pick goes through pick_preset or pick_kit, a list pick through the
 * ListPick visitor. place_menu and draw_menu take rows, font and anchor from the same helpers, so
 * the stored rectangle fits what is drawn.
 */
#include "instrument/ui/frame/frame_menus.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "framework/ui/ui_key.h"
#include "framework/ui/ui_pass.h"
#include "instrument/ui/files/file_work.h"
#include "instrument/ui/host/host_push.h"
#include "instrument/ui/library_steps/kit_nodes.h"
#include "instrument/ui/library_steps/kit_step.h"
#include "instrument/ui/library/kit_menu.h"
#include "instrument/ui/library/kit_store.h"
#include "instrument/ui/library/preset_tree.h"
#include "instrument/ui/macros/macro_access.h"
#include "instrument/ui/macros/macro_lists.h"
#include "instrument/ui/frame/popup_items.h"
#include "instrument/ui/prefs/ui_prefs.h"
#include "instrument/ui/library_steps/preset_step.h"
#include "instrument/ui/pages/settings_menus.h"
#include "instrument/ui/sound/page_look.h"
#include "instrument/ui/sound/sound_menus.h"
#include "instrument/ui/strings/dialog_texts.h"
#include "instrument/ui/theme/theme.h"
#include "instrument/ui/widgets/bank_number.h"
#include "instrument/ui/widgets/list_menu.h"
#include "instrument/ui/widgets/plain_key.h"
#include "instrument/ui/widgets/popovers.h"
#include "instrument/ui/widgets/tree_memory.h"
#include "instrument/ui/widgets/tree_menu.h"

namespace dobrix {
namespace {

constexpr widgets::MenuFontSize kTreeFont{14.0f};
constexpr widgets::MenuRows kListRows{12};
constexpr std::size_t kWavItem = 6;

// What the reveal step keeps per tree menu: its row to reveal, the reveal due and the reveal
// prepared for this frame's drawing.
struct RevealState {
  // References into the View, so reveal_tree writes straight to the fields of the menu it was
  // called for.
  std::optional<std::size_t>& row;
  bool& reveal;
  bool& hold;
};

// Frame step 9 for one tree menu; `top` counts its top-level rows.
template <class TopRows>
void reveal_tree(const varne::Ui& ui, View& view, bool open, RevealState state, TopRows top) {
  // The order of the cases matters. A due reveal is tested before menu_fresh, since a menu
  // reopened for a reveal may also be fresh and would otherwise lose its row.
  if (!open) {
    state.row.reset();
    state.reveal = false;
    state.hold = false;
  } else if (state.reveal) {
    if (state.row) {
      const std::size_t r = *state.row;
      const std::size_t t = top();
      widgets::store_trail(ui, {r});
      if (t > 0) widgets::reveal_menu_trail(ui, r, t);
    }
    state.reveal = false;
    // The reveal is due once; hold carries it to this frame's anchor and drawing, which clears it.
    state.hold = true;
  } else if (view.menu_fresh) {
    // An ordinary opening starts with an empty trail and no row to reveal.
    widgets::store_trail(ui, {});
    state.row.reset();
    state.hold = false;
  } else if (state.row) {
    const std::optional<widgets::MenuPath> trail = widgets::menu_trail(ui);
    // Once the trail leaves the revealed row, or is gone, the row is forgotten: with row 3 kept, a
    // trail starting at 5 clears it.
    if (!trail || trail->empty() || trail->front() != *state.row) state.row.reset();
  }
}

bool is_presets(const View& view) {
  return view.menu && view.menu->kind.as<MenuKind::Presets>() != nullptr;
}
bool is_kits(const View& view) {
  return view.menu && view.menu->kind.as<MenuKind::Kits>() != nullptr;
}

// A tree menu's rows and how many of them show at once.
struct TreeRows {
  std::vector<widgets::MenuNode> nodes;
  widgets::MenuRows rows{10};
};
// The open tree menu's rows: the first build after the menu opened rescans its folders, so that
// files added since show up; the later ones, one a frame, read nothing.
std::vector<presets::Item> preset_items(View& view) {
  return std::exchange(view.menu_rescan, false) ? presets::items(true) : presets::last_items();
}
std::vector<kits::Item> kit_items(View& view) {
  return std::exchange(view.menu_rescan, false) ? kits::items(true) : kits::last_items();
}

TreeRows preset_rows(View& view) {
  const std::vector<presets::Item> items = preset_items(view);
  return {presets::menu_nodes(items, view.preset_row), tree_rows(items.size())};
}
TreeRows kit_rows(View& view) {
  const std::vector<kits::Item> items = kit_items(view);
  return {kits::to_nodes(items, view.kit_row), tree_rows(items.size())};
}

// The sound the sound menus edit: the selected pad on the sound page, pad 0 elsewhere.
std::size_t menu_pad(const View& view) { return view.page == 0 ? view.pad : 0; }

void close_menu(View& view) {
  // Destroys the menu's kind and anchor, so callers work on the copies draw_menu made rather than
  // on references into view.menu.
  view.menu.reset();
  view.menu_fresh = false;
}

void pick_preset(FrameStep& step, const widgets::MenuPath& path, const varne::Rect& anchor) {
  View& view = step.view;
  const std::optional<presets::Pick> pick = presets::pick(path);
  if (pick && pick->kind == presets::Pick::Kind::RemoveFolder) {
    // Only asks, with the menu left open; confirmation_step removes the folder once the answer is
    // 0.
    view.toggle_confirm(ConfirmKind::RemovePresetFolder{pick->label, pick->index}, anchor);
    return;
  }
  // From here on the menu closes whatever was picked, even when the path resolves to nothing.
  close_menu(view);
  if (!pick) return;
  if (pick->kind == presets::Pick::Kind::AddFolder) {
    // Kept so that a later reveal can hang the menu from the same place; held_anchor reads it.
    view.presets_anchor = anchor;
    files::request_pick_folder(view.mailbox);
    return;
  }
  presets::Step source;
  source.kind = pick->kind == presets::Pick::Kind::File ? presets::Step::Kind::File
                                                        : presets::Step::Kind::Embedded;
  source.text = pick->text;
  source.path = pick->path;
  std::optional<Sound> sound = presets::load_step(source);
  // A preset that cannot be loaded leaves the kit as it was.
  if (!sound) return;
  install_preset(view, step.kit, step.host, menu_pad(view), std::move(*sound),
                 presets::index_of(path), step.changed);
}

void preset_tree_menu(FrameStep& step, const varne::Rect& anchor, varne::Color32 accent,
                      bool fresh) {
  View& view = step.view;
  const TreeRows tree = preset_rows(view);
  // Taken and cleared before drawing, so the reveal lasts a single frame.
  const bool reveal = view.preset_reveal_hold;
  view.preset_reveal_hold = false;
  const widgets::TreeAnswer answer = widgets::menu_tree(
      step.ui, anchor, tree.nodes, accent, kTreeFont, fresh, tree.rows, true, reveal, false);
  if (answer.kind == widgets::TreeAnswer::Kind::Closed) {
    close_menu(view);
  } else if (answer.kind == widgets::TreeAnswer::Kind::Picked) {
    pick_preset(step, answer.path, anchor);
  }
}

void pick_kit(FrameStep& step, const widgets::TreeAnswer& answer, const varne::Rect& anchor) {
  View& view = step.view;
  const std::optional<kits::Pick> pick = kits::pick(answer.path);
  if (pick && pick->kind == kits::Pick::Kind::RemoveFolder) {
    view.toggle_confirm(ConfirmKind::RemoveKitFolder{pick->label, pick->index}, anchor);
    return;
  }
  if (pick && pick->kind == kits::Pick::Kind::AssignBank) {
    // The box opens over the picked row and the menu stays open behind it, since kit_tree_menu
    // runs the box only while the kits menu is up.
    view.bank_edit = BankEdit{std::nullopt, answer.row, pick->index, true};
    return;
  }
  view.bank_edit.reset();
  close_menu(view);
  if (!pick) return;
  if (pick->kind == kits::Pick::Kind::AddFolder) {
    view.kits_anchor = anchor;
    files::request_pick_kit_folder(view.mailbox);
    return;
  }
  const auto [applied, index] = apply_kit(step.kit, step.host, answer.path, step.changed);
  // Without an applied kit the index, sample gaps and revision stay as they were.
  if (!applied) return;
  view.kit_index = index;
  view.reset_sample_gaps();
  view.revision += 1;
}

// The bank-number box of a kit folder, or its question once the number is taken.
void bank_edit_step(FrameStep& step) {
  View& view = step.view;
  // A reference into the optional: once bank_edit is reset it dangles, so commit_bank, which needs
  // the folder, comes before the reset.
  BankEdit& edit = *view.bank_edit;
  const bool escape = widgets::plain_key(step.ui, varne::UiKey::Escape);
  if (!edit.conflict) {
    const widgets::BankAnswer answer =
        widgets::bank_number(step.ui, edit.rect, kits::bank_of(edit.folder), edit.fresh, escape);
    switch (answer.code) {
      case widgets::BankAnswer::Code::Commit: {
        // Limited before the narrowing: 300 becomes 127, whereas the bare cast would give 300 -
        // 256 = 44.
        const auto n = static_cast<std::uint8_t>(std::min<std::uint16_t>(answer.number, 127));
        if (std::optional<std::string> holder = kits::taken_by(edit.folder, n)) {
          // A taken number is not written; from the next frame the question below replaces the
          // number box until it is answered.
          edit.conflict = BankEdit::Conflict{std::move(*holder), n};
          edit.fresh = true;
        } else {
          kits::commit_bank(edit.folder, n);
          view.bank_edit.reset();
        }
        break;
      }
      case widgets::BankAnswer::Code::Cancel:
        view.bank_edit.reset();
        break;
      case widgets::BankAnswer::Code::Open:
        edit.fresh = false;
        break;
    }
    return;
  }
  const BankEdit::Conflict conflict = *edit.conflict;
  const std::uint8_t answer = widgets::confirm(
      step.ui, edit.rect, strings::confirm::bank_used(conflict.number, conflict.holder),
      "[reassign]", "[cancel]", theme::TEXT, edit.fresh, escape);
  if (answer == 0) {
    kits::commit_bank(edit.folder, conflict.number);
    view.bank_edit.reset();
  } else if (answer == 1) {
    // Cancelling returns to the number box rather than ending the edit.
    edit.conflict.reset();
    edit.fresh = false;
  } else {
    edit.fresh = false;
  }
}

void kit_tree_menu(FrameStep& step, const varne::Rect& anchor, bool fresh) {
  View& view = step.view;
  const TreeRows tree = kit_rows(view);
  // Read before the tree runs, so a box opened by this frame's pick does not count as editing
  // until the next frame.
  const bool editing = view.bank_edit.has_value();
  const bool reveal = editing || view.kit_reveal_hold;
  view.kit_reveal_hold = false;
  // The bank box and its question stand over the tree's rows: while they are open the tree takes
  // no clicks, and a click outside the box ends the edit instead.
  const widgets::TreeAnswer answer =
      widgets::menu_tree(step.ui, anchor, tree.nodes, theme::TEXT, kTreeFont, fresh || editing,
                         tree.rows, true, reveal, editing);
  if (answer.kind == widgets::TreeAnswer::Kind::Closed) {
    view.bank_edit.reset();
    close_menu(view);
  } else if (answer.kind == widgets::TreeAnswer::Kind::Picked) {
    pick_kit(step, answer, anchor);
  }
  // Tested again, since the answer above may have closed the menu or ended the edit; a box just
  // opened runs in this same frame.
  if (is_kits(view) && view.bank_edit) bank_edit_step(step);
}

// What a picked row of a list menu does.
struct ListPick {
  // The references need to last only for the std::visit call in list_menu. A menu kind without an
  // overload of its own falls to the template at the end and is handled as a sound menu, with no
  // compile error.
  FrameStep& step;
  std::size_t i;
  const varne::Rect& anchor;
  const std::vector<widgets::MenuItem>& items;

  void sound_menu(const MenuKind& kind) const {
    const std::size_t pad = menu_pad(step.view);
    sound::apply_menu(step.kit.sounds, pad, kind, i, step.view.mailbox);
    // Comes after apply_menu, so the host is sent the edited sound.
    if (step.host.automates()) push_host_sound(step.host, step.kit, pad);
    step.changed = true;
  }

  void operator()(const MenuKind::Wave& k) const {
    step.view.revision += 1;
    if (i == kWavItem) step.view.wav_anchor = anchor;
    sound_menu(k);
  }
  // Tree menus do not come through list_menu; without these empty overloads the two kinds would
  // match the sound template.
  void operator()(const MenuKind::Presets&) const {}
  void operator()(const MenuKind::Kits&) const {}
  void operator()(const MenuKind::UiScale&) const {
    View& view = step.view;
    if (i >= theme::SCALE_CHOICES.size()) return;
    const std::uint16_t p = theme::SCALE_CHOICES[i];
    // A scale that does not fit is neither applied nor remembered; the warning is raised instead.
    if (ui_prefs::scale_fits(p)) {
      view.scale_percent = p;
      view.scale_warning = false;
      view.scale_warning_fresh = false;
      ui_prefs::remember(p);
    } else {
      view.scale_warning = true;
      view.scale_warning_fresh = true;
    }
  }
  void operator()(const MenuKind::MidiDevice&) const {
    settings::apply_midi_device(step.host, i, items);
  }
  void operator()(const MenuKind::MidiChannel&) const {
    settings::apply_midi_channel(step.kit, step.host, i, step.changed);
  }
  void operator()(const MenuKind::AudioDevice&) const {
    settings::apply_audio_device(step.host, i, items);
  }
  void operator()(const MenuKind::SampleRate&) const { settings::apply_sample_rate(step.host, i); }
  void operator()(const MenuKind::BufferSize&) const { settings::apply_buffer_size(step.host, i); }
  void operator()(const MenuKind::LeftChannel&) const {
    settings::apply_audio_channel(step.host, settings::Side::Left, i);
  }
  void operator()(const MenuKind::RightChannel&) const {
    settings::apply_audio_channel(step.host, settings::Side::Right, i);
  }
  void operator()(const MenuKind::MacroCc& k) const {
    Macro* macro = macros::find_macro(step.kit, k.macro);
    // Item 0 unmaps the macro and items 1 to 127 are the CC numbers themselves, so item 74 gives
    // CC 74 and CC 0 cannot be picked.
    if (macro != nullptr && i <= 127) {
      macro->cc = i == 0 ? std::nullopt : std::optional<std::uint8_t>(static_cast<std::uint8_t>(i));
    }
    step.changed = true;
  }
  void operator()(const MenuKind::Glide& k) const {
    if (const std::optional<MacroGlide> glide = macros::glide_of_item(i)) {
      // No sound in the menu kind means the kit's own glide; an index past the pads changes no
      // glide.
      if (!k.sound) {
        step.kit.macro_glide = *glide;
      } else if (*k.sound < kSounds) {
        step.kit.sounds[*k.sound].macro_glide = *glide;
      }
    }
    step.changed = true;
  }
  void operator()(const MenuKind::KeysPlay&) const { settings::apply_keys_play(i); }
  // The other sound-page menus.
  template <class K>
  void operator()(const K& k) const {
    sound_menu(k);
  }
};

void list_menu(FrameStep& step, const MenuKind& kind, const varne::Rect& anchor,
               varne::Color32 accent, bool fresh) {
  const std::vector<widgets::MenuItem> items = popup_items(step.view, step.kit, step.host, kind);
  const widgets::MenuAnswer answer =
      widgets::menu(step.ui, anchor, items, accent, fresh, menu_font(kind), kListRows, false);
  if (answer.kind == widgets::MenuAnswer::Kind::Open) return;
  if (answer.kind == widgets::MenuAnswer::Kind::Picked) {
    // Applied before the menu closes, and with the same items the menu was drawn from, so the
    // picked index fits them.
    std::visit(ListPick{step, answer.index, anchor, items}, kind.which);
  }
  close_menu(step.view);
}

// The anchor a tree menu hangs from: the one it was reopened at while its reveal holds.
varne::Rect held_anchor(const View& view) {
  // Needs an open menu. A stored anchor equal to the zero rectangle counts as not set, and the
  // menu's own is used.
  const varne::Rect anchor = view.menu->anchor;
  const varne::Rect zero{};
  if (view.preset_reveal_hold && view.presets_anchor != zero) return view.presets_anchor;
  if (view.kit_reveal_hold && view.kits_anchor != zero) return view.kits_anchor;
  return anchor;
}

}  // namespace

widgets::MenuFontSize menu_font(const MenuKind& kind) {
  if (kind.as<MenuKind::Presets>() || kind.as<MenuKind::Kits>()) return kTreeFont;
  if (kind.as<MenuKind::MacroCc>() || kind.as<MenuKind::Glide>()) return widgets::MenuFontSize{15};
  return widgets::MenuFontSize{20};
}

widgets::MenuRows tree_rows(std::size_t top) {
  // 4 top rows give 10, 14 give 14 and 40 give 18.
  return widgets::MenuRows{std::clamp<std::size_t>(top, 10, 18)};
}

varne::Color32 menu_accent(const MenuKind& kind, const Patch& kit, const View& view) {
  if (const auto* glide = kind.as<MenuKind::Glide>()) {
    if (!glide->sound) return theme::TEXT;
    // An index past the pads falls through to the selected pad's colour at the end.
    if (*glide->sound < kSounds) return sound::sound_color(kit.sounds[*glide->sound]);
  }
  if (const auto* cc = kind.as<MenuKind::MacroCc>()) {
    if (cc->macro.kind == MacroRef::Kind::Global) return theme::TEXT;
    if (cc->macro.sound < kSounds) return sound::sound_color(kit.sounds[cc->macro.sound]);
  }
  return sound::sound_color(kit.sounds.at(menu_pad(view) < kSounds ? menu_pad(view) : 0));
}

void reveal_menus(FrameStep& step) {
  View& view = step.view;
  // Both trees are stepped, because the one that is not open needs its state cleared.
  reveal_tree(step.ui, view, is_presets(view),
              {view.preset_row, view.preset_reveal, view.preset_reveal_hold},
              [&view] { return preset_items(view).size(); });
  reveal_tree(step.ui, view, is_kits(view), {view.kit_row, view.kit_reveal, view.kit_reveal_hold},
              [&view] { return kit_items(view).size(); });
  // The bank box belongs to the kits menu and must not survive it.
  if (!is_kits(view)) view.bank_edit.reset();
}

void place_menu(FrameStep& step) {
  View& view = step.view;
  if (!view.menu) {
    view.menu_rect.reset();
    return;
  }
  const varne::Rect anchor = held_anchor(view);
  const MenuKind& kind = view.menu->kind;
  if (is_presets(view) || is_kits(view)) {
    const TreeRows tree = is_presets(view) ? preset_rows(view) : kit_rows(view);
    // The rectangle depends on the trail as well as the rows; no stored trail counts as an empty
    // one.
    const widgets::MenuPath trail = widgets::menu_trail(step.ui).value_or(widgets::MenuPath{});
    view.menu_rect =
        widgets::menu_tree_rect(step.ui, anchor, tree.nodes, trail, tree.rows, kTreeFont, true);
    return;
  }
  const std::vector<widgets::MenuItem> items = popup_items(view, step.kit, step.host, kind);
  view.menu_rect = widgets::menu_rect(step.ui, anchor, items, kListRows, menu_font(kind), false);
}

void draw_menu(FrameStep& step) {
  View& view = step.view;
  if (!view.menu) return;
  // Written back because drawing clears the hold flags: from the next frame the menu keeps this
  // anchor by itself.
  view.menu->anchor = held_anchor(view);
  const varne::Rect anchor = view.menu->anchor;
  // Copied, as a pick may close the menu while its kind is still in use.
  const MenuKind kind = view.menu->kind;
  const varne::Color32 accent = menu_accent(kind, step.kit, view);
  const bool fresh = view.menu_fresh;
  view.menu_fresh = false;
  if (kind.as<MenuKind::Presets>()) {
    preset_tree_menu(step, anchor, accent, fresh);
  } else if (kind.as<MenuKind::Kits>()) {
    kit_tree_menu(step, anchor, fresh);
  } else {
    list_menu(step, kind, anchor, accent, fresh);
  }
}

}  // namespace dobrix
