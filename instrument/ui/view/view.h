#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/ui/painter.h"
#include "framework/utils/file_memo.h"
#include "framework/ui/widget_id.h"
#include "instrument/core/patch.h"
#include "instrument/core/sample.h"
#include "instrument/ui/files/file_mailbox.h"
#include "instrument/ui/files/loose_wav.h"
#include "instrument/ui/files/missing_wav.h"
#include "instrument/ui/files/sample_stamp.h"
#include "instrument/ui/files/wav_drag.h"
#include "instrument/ui/view/bank_edit.h"
#include "instrument/ui/view/confirm_kind.h"
#include "instrument/ui/view/learn_target.h"
#include "instrument/ui/view/macro_ref.h"
#include "instrument/ui/view/menu_kind.h"
#include "instrument/ui/view/pending_wav.h"
#include "instrument/ui/view/wire_card.h"
#include "instrument/ui/view/wire_drag.h"

namespace dobrix {

// The editor's whole state between frames, beside the working kit. The screens read and change
// the fields directly; the methods hold the few rules more than one screen relies on: which
// popups exclude which (one of menu, confirmation and about box at a time), the queue of WAV
// questions, and the one-level undo history. Main thread only; the file mailbox and the drag
// watch are the two parts other threads reach, through their own locks.
//
// Positions and rectangles are in points. Snapshots of the kit share its samples, so keeping them
// costs no audio frames.
struct View {
  // Navigation and selection.
  std::size_t page = 0;  // 0 sound page, 1 "Mix & perform", 2 settings
  std::size_t pad = 0;   // selected pad 0-5
  std::array<std::optional<std::size_t>, kSounds> preset_refs{};  // sound preset last loaded
  std::optional<std::size_t> kit_index;  // the kit's position in the kit catalog
  // Tree-menu rows to reveal: due, and prepared for this frame's drawing.
  std::optional<std::size_t> preset_row;
  bool preset_reveal = false;
  bool preset_reveal_hold = false;
  std::optional<std::size_t> kit_row;
  bool kit_reveal = false;
  bool kit_reveal_hold = false;

  // Popups; each `_fresh` flag means "opened in this frame".
  std::optional<OpenMenu> menu;
  bool menu_fresh = false;
  // The open tree menu has yet to read its folders again: once per opening, by the first step
  // that builds its rows, whichever step opened it.
  bool menu_rescan = false;
  std::optional<varne::Rect> menu_rect;  // what the open menu will cover this frame
  std::optional<OpenConfirm> confirm;
  bool confirm_fresh = false;
  bool about_open = false;
  bool about_fresh = false;
  varne::Rect about_anchor;
  varne::Rect presets_anchor;
  varne::Rect kits_anchor;
  std::optional<varne::Rect> refusal;  // the notice that a file is no usable WAV, or not saved
  std::vector<std::string> refusal_lines;  // its lines; empty for the WAV refusal's own
  bool refusal_fresh = false;
  varne::Rect save_anchor;  // the status bar button of the last kit or sound save
  bool scale_warning = false;
  bool scale_warning_fresh = false;
  std::optional<BankEdit> bank_edit;

  // Names and values being typed or dragged.
  std::optional<MacroRef> macro_rename;
  std::string macro_rename_text;
  std::size_t macro_rename_group = 0;  // the column group the rename started in
  bool macro_rename_fresh = false;
  std::array<std::size_t, 2> macro_tabs = {0, 1};  // the sound of each sound-macro area
  std::size_t renaming_pad = 0;
  bool rename_fresh = false;
  std::string rename_text;
  std::string typed_text;
  std::optional<varne::WidgetId> typing;  // the value field typed into
  bool typing_fresh = false;
  bool keyboard_taken = false;  // a text field or dialog owns the computer keyboard
  std::optional<varne::WidgetId> dragging;  // the value field dragged
  float drag_acc = 0.0f;                    // its fractional drag steps
  std::optional<LearnSelection> learn;
  bool learn_armed = false;

  // Samples and files.
  std::optional<PendingWav> pending_wav;
  std::optional<LooseWav> store_prompt;  // the sample the store prompt asks about
  bool store_fresh = false;
  std::deque<LooseWav> loose_queue;  // oldest first
  std::vector<MissingWav> missing_rows;
  std::vector<DismissedWav> dismissed;
  bool missing_pending = false;
  std::uint64_t missing_stamp = files::EMPTY_STAMP;
  std::uint64_t loose_stamp = files::EMPTY_STAMP;
  // The number of the current store prompt and of the current kit or sound load: an answer that
  // carries another number belongs to a request since superseded.
  std::uint64_t wav_request = 0;
  std::uint64_t revision = 0;
  std::optional<varne::Rect> wav_anchor;  // where the current load's questions attach
  bool sample_loading = false;            // a load holds the pointer
  varne::FileMemo failed_samples;         // sample files that did not load, as they were then
  std::shared_ptr<FileMailbox> mailbox = std::make_shared<FileMailbox>();
  std::shared_ptr<WavDrag> wav_drag = std::make_shared<WavDrag>();

  // History: the kit before the last recorded change, before the last undo, and when the current
  // change began.
  std::optional<Patch> undo;
  std::optional<Patch> redo;
  std::optional<Patch> baseline;
  bool history_dirty = false;   // a change is under way and is recorded when its gesture ends
  bool history_rebase = false;  // undo or redo was applied: the next commit records nothing

  // Computer keyboard.
  std::array<bool, kSounds> keys_down{};
  std::array<std::optional<std::uint8_t>, kSounds> held_notes{};
  std::array<std::uint8_t, kSounds> key_channels{};
  std::array<std::optional<std::chrono::steady_clock::time_point>, 2> preset_step_times{};

  // Modulation wires.
  bool wires_shown = false;
  std::int32_t mod_scroll = 0;  // first visible row of the modulation matrix
  WireCard wire_card;
  WireDrag wire_drag;
  bool wire_released = false;
  std::uint32_t wire_seed = 0x12345678;

  // Scale in percent: chosen, and last sent to the host as an editor size.
  std::uint16_t scale_percent = 90;
  std::uint16_t applied_scale = 90;

  // Popups. Opening a menu closes the about box and any confirmation and drops the pending WAV
  // and the bank edit; the same kind again closes it.
  void toggle_menu(MenuKind kind, varne::Rect anchor);
  // Closes the about box, the menu and the bank edit; the same kind again closes it. Either way
  // the pending WAV goes.
  void toggle_confirm(ConfirmKind kind, varne::Rect anchor);
  void toggle_about();
  void clear_confirm();

  // WAV questions. Asks whether a long WAV should be loaded after all, at the WAV anchor or else
  // at the wave selector of its oscillator on the sound page at `origin`; dropped while a load
  // holds the pointer.
  void ask_long_wav(PendingWav pending, varne::Point origin, float seconds);
  // Asks that a sample without a file be saved: refreshes the prompt or the queued row of the
  // same oscillator, else shows it, else queues it.
  void ask_store_wav(std::size_t sound, std::size_t osc, std::shared_ptr<const Sample> sample);
  // Shows the oldest queued sample once no prompt is shown.
  void present_loose();
  // Forgets every missing and loose sample, so the next frame's check finds them anew; an
  // answer to a store request still under way is ignored.
  void reset_sample_gaps();

  // History. At the start of a frame, after the host's values were pulled into the kit.
  void begin_frame_history(const Patch& kit, bool automates);
  // At the end of every frame, with whether the frame changed the kit.
  void commit_history(const Patch& kit, bool changed);
  // Undoes (or, with `redo_step`, redoes) one step on the working kit; false when there was none.
  bool apply_history(Patch& kit, bool redo_step);
  // The kit was replaced from outside the editor.
  void forget_history();

  // Field by field; handles and samples by identity.
  bool operator==(const View&) const = default;
};

}  // namespace dobrix
