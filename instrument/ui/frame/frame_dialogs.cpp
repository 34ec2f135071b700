/*
 * Runs the frame's dialogs and carries out their answers. modal_stage first lets escape_step
 * choose the one popover an Escape press is for, then runs the popovers in a fixed order, passing
 * on whether they were chosen. An answer changes the view or the kit directly, or sends a file
 * request through the view's mailbox, whose outcome arrives later. The fresh flags are taken with
 * std::exchange, so a popover is told it is new on the first frame it is drawn.
 */
#include "instrument/ui/frame/frame_dialogs.h"

#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "instrument/ui/files/file_work.h"
#include "framework/ui/ui_key.h"
#include "instrument/ui/library/kit_store.h"
#include "instrument/ui/library/preset_folders.h"
#include "instrument/ui/macros/learn.h"
#include "instrument/ui/library_steps/sample_gaps.h"
#include "instrument/ui/strings/dialog_texts.h"
#include "instrument/ui/strings/print.h"
#include "instrument/ui/theme/theme.h"
#include "instrument/ui/library_steps/wav_drop.h"
#include "instrument/ui/widgets/about.h"
#include "instrument/ui/widgets/cursor.h"
#include "instrument/ui/widgets/missing_wavs.h"
#include "instrument/ui/widgets/plain_key.h"
#include "instrument/ui/widgets/pointer_hold.h"
#include "instrument/ui/widgets/popovers.h"
#include "instrument/ui/widgets/store_wav_prompt.h"
#include "instrument/ui/wires/wire_amount_card.h"

namespace dobrix {
namespace {

// The one popover that Escape dismisses in this frame.
enum class EscapeTarget { None, WireCard, StorePrompt, ScaleWarning, Refusal, About, Confirm };

// The tests run from the first to be dismissed to the last, so with a store prompt and a question
// both open, the first press closes the prompt and the next one the question.
EscapeTarget escape_step(FrameStep& step) {
  View& view = step.view;
  if (!widgets::plain_key(step.ui, varne::UiKey::Escape) || step.typing_at_page) {
    return EscapeTarget::None;
  }
  EscapeTarget target = EscapeTarget::None;
  // The card is drawn on page 0 alone; counted elsewhere, it would swallow the press without
  // anything closing.
  if (view.wire_card.open() && view.page == 0) {
    target = EscapeTarget::WireCard;
  } else if (view.store_prompt) {
    target = EscapeTarget::StorePrompt;
  } else if (view.scale_warning) {
    target = EscapeTarget::ScaleWarning;
  } else if (view.refusal) {
    target = EscapeTarget::Refusal;
  } else if (view.about_open) {
    target = EscapeTarget::About;
  } else if (view.confirm) {
    target = EscapeTarget::Confirm;
  }
  // With nothing to dismiss, Escape ends MIDI learn, except during a macro rename or bank edit,
  // where the press belongs to that entry.
  if (target == EscapeTarget::None && !view.macro_rename && !view.bank_edit) view.learn.reset();
  return target;
}

// "[load]" of the long-WAV question: an unread file starts its read, a decoded one is taken.
void accept_long_wav(FrameStep& step, const ConfirmKind::LongWav& asked) {
  View& view = step.view;
  if (asked.sound >= std::size_t(kSounds) || asked.osc >= std::size_t(kOscs)) return;
  // Taken out of the view before the comparison, so a WAV waiting for another sound or oscillator
  // is dropped as well and none can be accepted twice.
  std::optional<PendingWav> pending = std::exchange(view.pending_wav, std::nullopt);
  if (!pending || pending->sound != asked.sound || pending->osc != asked.osc) return;
  if (auto* unread = std::get_if<PendingWav::Unread>(&pending->wav)) {
    // Raised before the request, which carries the new number.
    ++view.revision;
    view.sample_loading = true;
    view.dragging.reset();
    view.drag_acc = 0.0f;
    view.wire_drag = WireDrag{};
    view.wire_card.state = WireCard::State::Closed;
    files::request_confirmed_wav(view.mailbox, asked.sound, asked.osc, std::move(unread->name),
                                 std::move(unread->source), view.revision);
  } else {
    take_decoded_wav(step, asked.sound, asked.osc,
                     std::get<std::shared_ptr<const Sample>>(std::move(pending->wav)));
  }
}

void confirmation_step(FrameStep& step, EscapeTarget target) {
  View& view = step.view;
  if (!view.confirm) return;
  const varne::Rect anchor = view.confirm->anchor;
  // The busy note stands in for the question and returns before the buttons, so a running load
  // cannot be accepted again; confirm_fresh is left as it was.
  if (view.sample_loading) {
    widgets::busy_note(step.ui, anchor, "Loading the sample");
    return;
  }
  const varne::Color32 accent = sound_accent(step.kit, view.page == 0 ? view.pad : 0);
  const bool fresh = std::exchange(view.confirm_fresh, false);
  const bool escape = target == EscapeTarget::Confirm;
  // A copy, because the pointers taken from it below must outlive view.confirm, which answering a
  // MIDI conflict closes.
  const ConfirmKind kind = view.confirm->kind;
  std::uint8_t answer = widgets::CONFIRM_NO_ANSWER;
  if (const auto* load = kind.as<ConfirmKind::LoadSound>()) {
    answer = widgets::confirm(step.ui, anchor,
                              "Loading a sound from file will override current settings!",
                              "[load]", "[cancel]", accent, fresh, escape);
    if (answer == 0 && load->pad < std::size_t(kSounds))
      files::request_load_sound(view.mailbox, load->pad);
  } else if (const auto* wav = kind.as<ConfirmKind::LongWav>()) {
    const std::string text = strings::print(
        "The selected file is %.1f seconds long, do you really want to load it?",
        double(wav->seconds));
    answer = widgets::confirm(step.ui, anchor, text, "[load]", "[cancel]", accent, fresh, escape);
    if (answer == 0) accept_long_wav(step, *wav);
  } else if (const auto* preset = kind.as<ConfirmKind::RemovePresetFolder>()) {
    answer = widgets::confirm(step.ui, anchor,
                              "Remove '" + preset->label + "' from presets menu?",
                              "[remove]", "[cancel]", accent, fresh, escape);
    if (answer == 0) folders::remove(preset->index);
  } else if (const auto* kit = kind.as<ConfirmKind::RemoveKitFolder>()) {
    answer = widgets::confirm(step.ui, anchor,
                              "Remove '" + kit->label + "' from presets menu?",
                              "[remove]", "[cancel]", accent, fresh, escape);
    if (answer == 0) kits::remove(kit->index);
  } else if (const auto* conflict = kind.as<ConfirmKind::CcConflict>()) {
    // MIDI learn's answer closes the question itself.
    const std::string message = "CC " + std::to_string(conflict->cc) + " is already mapped.";
    const std::uint8_t learn =
        widgets::confirm_learn(step.ui, anchor, message, "[reassign]", "[keep both]", "[cancel]",
                               theme::TEXT, fresh, escape);
    if (learn != widgets::LEARN_NO_ANSWER) {
      macros::answer_conflict(view, step.kit, step.viz, static_cast<macros::ConflictAnswer>(learn),
                              step.changed);
    }
    return;
  }
  // 0 accepts and 1 cancels; without an answer the question stays for the next frame.
  if (answer == widgets::CONFIRM_NO_ANSWER) return;
  // A WAV question keeps its source or decoded sample in pending_wav, which must not outlast a
  // cancel.
  if (answer == 1) view.pending_wav.reset();
  // A load that began shows its busy note until its outcome closes the question.
  if (!view.sample_loading) view.clear_confirm();
}

void store_or_missing_step(FrameStep& step, EscapeTarget target) {
  View& view = step.view;
  if (view.store_prompt) {
    // Copied, since the cancel branch resets view.store_prompt and goes on reading the slot and
    // oscillator.
    const LooseWav prompt = *view.store_prompt;
    const std::string text = strings::wav_gap::store_line(prompt.sample ? prompt.sample->name : "");
    const std::uint8_t answer =
        widgets::store_wav_prompt(step.ui, text, sound_accent(step.kit, prompt.slot),
                                  std::exchange(view.store_fresh, false),
                                  target == EscapeTarget::StorePrompt);
    // Saving sends the request and leaves the prompt standing; the cancel branch is the one that
    // resets it here.
    if (answer == widgets::STORE_SAVE) {
      files::request_store_wav(view.mailbox, prompt.slot, prompt.osc, prompt.sample,
                               view.wav_request);
    } else if (answer == widgets::STORE_CANCEL) {
      view.store_prompt.reset();
      // Cancelling a prompt with from_scan set also removes the sample from its oscillator;
      // otherwise this step leaves the oscillator as it is.
      if (prompt.from_scan && prompt.slot < std::size_t(kSounds) && prompt.osc < std::size_t(kOscs)) {
        step.kit.sounds[prompt.slot].osc[prompt.osc].sample.reset();
        step.changed = true;
      }
      view.present_loose();
    }
    return;
  }
  // The missing list waits behind a question or refusal, and missing_pending stays set until the
  // list is really drawn.
  if (view.missing_rows.empty() || view.confirm || view.refusal) return;
  const widgets::MissingAnswer answer =
      widgets::missing_wavs(step.ui, draw_missing_wavs(view.missing_rows, step.kit),
                            std::exchange(view.missing_pending, false));
  if (answer.code == widgets::MISSING_NO_ANSWER || answer.row >= view.missing_rows.size()) return;
  // Copied before the erase below, which would leave a reference pointing at the next row or past
  // the end.
  const MissingWav row = view.missing_rows[answer.row];
  if (answer.code == widgets::MISSING_LOCATE) {
    files::request_locate_wav(view.mailbox, row.slot, row.osc, row.name, row.path);
  } else {
    view.missing_rows.erase(view.missing_rows.begin() + std::ptrdiff_t(answer.row));
    view.dismissed.push_back({row.slot, row.osc, row.path});
  }
}

}  // namespace

void modal_stage(FrameStep& step) {
  View& view = step.view;
  // Chosen once, before any popover runs: chosen again after one had closed, the same press would
  // go on to dismiss the next.
  const EscapeTarget target = escape_step(step);
  confirmation_step(step, target);
  if (view.about_open &&
      widgets::about(step.ui, view.about_anchor, std::exchange(view.about_fresh, false),
                     target == EscapeTarget::About)) {
    view.about_open = false;
  }
  if (view.scale_warning &&
      widgets::scale_warning(step.ui, std::exchange(view.scale_warning_fresh, false),
                             target == EscapeTarget::ScaleWarning)) {
    view.scale_warning = false;
  }
  store_or_missing_step(step, target);
  if (view.page == 0) {
    wires::amount_popover(step.ui, view, step.kit, step.host, view.pad, step.changed,
                          target == EscapeTarget::WireCard);
  }
  // A dragged wire asks for the grabbing cursor unless wav_held answers true or a cursor of
  // CURSOR_REFUSED or higher is already wanted.
  if (view.wire_drag.active() && !widgets::wav_held(step.ui) &&
      widgets::WANT_CURSOR.load() < widgets::CURSOR_REFUSED) {
    widgets::request_cursor(step.ui, widgets::CURSOR_GRABBING);
  }
  wav_hover_and_drop(step);
  widgets::finish_cursor();
  if (view.refusal) {
    // The views point into view.refusal_lines, so those strings may be cleared only after notice
    // has returned.
    std::vector<std::string_view> lines(view.refusal_lines.begin(), view.refusal_lines.end());
    if (lines.empty()) lines.assign(REFUSAL_LINES.begin(), REFUSAL_LINES.end());
    if (widgets::notice(step.ui, *view.refusal, lines, "[ok]",
                        std::exchange(view.refusal_fresh, false),
                        target == EscapeTarget::Refusal)) {
      view.refusal.reset();
      view.refusal_lines.clear();
    }
  }
  // Tested last, so a load accepted earlier in this stage holds the pointer from this same frame
  // on.
  if (view.sample_loading) widgets::hold_pointer(step.ui);
}

}  // namespace dobrix
