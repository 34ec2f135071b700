/*
 * Brings the result of finished file work into the kit and the view, at most one result per call.
 * The result is taken from the view's mailbox and sent by its type to the matching handler;
 * handlers that index by slot or oscillator check the numbers first. Sound and kit loads are also
 * pushed to the host and raise the view's revision, which voids an open question about a long
 * wave. Failed saves and wave loads open a notice in place of the menu.
 */
#include "instrument/ui/library_steps/file_outcome_step.h"

#include <algorithm>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "instrument/core/lossy_utf8.h"
#include "instrument/ui/files/file_work.h"
#include "instrument/ui/files/wav_intake.h"
#include "instrument/ui/host/host_push.h"
#include "instrument/ui/library/kit_cache.h"
#include "instrument/ui/library/kit_catalog.h"
#include "instrument/ui/library/kit_menu.h"
#include "instrument/ui/library/kit_store.h"
#include "instrument/ui/library/preset_folders.h"
#include "instrument/ui/library/preset_tree.h"
#include "instrument/ui/library_steps/sample_gaps.h"
#include "instrument/ui/theme/theme.h"

namespace dobrix {
namespace {

bool outcome_valid(std::size_t slot, std::size_t osc) {
  return slot < std::size_t(kSounds) && osc < std::size_t(kOscs);
}

// The rate is held to at least 1, so a rate of 0 does not divide by zero; 96000 frames at 48000
// give 2 seconds.
float sample_seconds(const Sample& sample) {
  return float(sample.frames.size()) / std::max(sample.rate, 1.0f);
}

// Opens the notice over the anchor in place of the menu and the about box; no lines: the WAV
// refusal's own.
void show_refusal(View& view, const varne::Rect& anchor, std::vector<std::string> lines) {
  view.menu.reset();
  view.menu_fresh = false;
  view.about_open = false;
  view.about_fresh = false;
  view.refusal = anchor;
  view.refusal_lines = std::move(lines);
  view.refusal_fresh = true;
}

// Ends a sample load: the pointer is free and its question closes.
void end_sample_load(View& view) {
  view.sample_loading = false;
  view.clear_confirm();
}

// std::visit picks the overload for the type held, so each type of result needs one here or the
// call does not compile. Handlers move the contents out of the result, so it can be applied only
// once.
struct OutcomeStep {
  FrameStep& step;

  void operator()(FileOutcome::Sound& o) {
    if (o.slot >= std::size_t(kSounds)) return;
    View& view = step.view;
    Sound& target = step.kit.sounds[o.slot];
    // The file's own colour and trigger note stay.
    o.sound.keep_global_routes(target);
    o.sound.fill_macro_names(int(o.slot));
    // Overwritten only now, because keep_global_routes above still needs the old sound.
    target = std::move(o.sound);
    view.preset_refs[o.slot].reset();
    view.reset_sample_gaps();
    // A wave question asked at revision 7 is void once this makes it 8: WavConfirmed compares the
    // two.
    ++view.revision;
    push_host_sound(step.host, step.kit, o.slot);
    step.changed = true;
  }
  void operator()(FileOutcome::Kit& o) {
    View& view = step.view;
    kits::install(step.kit, KitRef{std::move(o.patch), false});
    // The slots' preset references and the place in the catalog belonged to the kit just replaced,
    // so none of them may outlive it.
    view.preset_refs.fill(std::nullopt);
    view.kit_index.reset();
    view.reset_sample_gaps();
    ++view.revision;
    push_host_sounds(step.host, step.kit);
    step.host.set_midi_channel(step.kit.midi_channel);
    step.changed = true;
  }
  void operator()(FileOutcome::WavLoaded& o) {
    if (!outcome_valid(o.slot, o.osc) || !o.sample) return;
    const float seconds = sample_seconds(*o.sample);
    // A sample over the limit is not installed yet: it waits, already decoded, inside the
    // question. One of exactly the limit goes straight in.
    if (seconds > files::LONG_WAV_SECONDS) {
      step.view.wav_anchor = theme::wav_osc_anchor(int(o.osc), step.origin);
      step.view.ask_long_wav(PendingWav{std::move(o.sample), o.slot, o.osc}, step.origin, seconds);
      return;
    }
    take_decoded_wav(step, o.slot, o.osc, std::move(o.sample));
  }
  void operator()(FileOutcome::WavFailed& o) {
    if (!outcome_valid(o.slot, o.osc)) return;
    View& view = step.view;
    const varne::Rect anchor =
        view.wav_anchor ? *view.wav_anchor : theme::wav_osc_anchor(int(o.osc), step.origin);
    end_sample_load(view);
    show_refusal(view, anchor, {});
  }
  void operator()(FileOutcome::LongWav& o) {
    if (!outcome_valid(o.slot, o.osc)) return;
    // There is no decoded sample here, so the question holds the source and name instead.
    PendingWav pending{PendingWav::Unread{std::move(o.source), std::move(o.name)}, o.slot, o.osc};
    step.view.ask_long_wav(std::move(pending), step.origin, o.seconds);
  }
  void operator()(FileOutcome::WavConfirmed& o) {
    if (!outcome_valid(o.slot, o.osc)) return;
    // Done before the check below, so the pointer is freed even when the answer turns out void.
    end_sample_load(step.view);
    // A sound or kit load, or another wave pick, since the question voids the answer.
    if (o.id != step.view.revision || !o.sample) return;
    take_decoded_wav(step, o.slot, o.osc, std::move(o.sample));
  }
  void operator()(FileOutcome::WavStored& o) {
    View& view = step.view;
    // Only the latest request counts; the result of an earlier one arriving late is dropped.
    if (o.id != view.wav_request || !outcome_valid(o.slot, o.osc) || !o.sample) return;
    files::install_wav(step.kit, o.slot, o.osc, std::move(o.sample));
    // A prompt for another slot or oscillator stays open.
    if (view.store_prompt && view.store_prompt->slot == o.slot && view.store_prompt->osc == o.osc) {
      view.store_prompt.reset();
      view.present_loose();
    }
    step.changed = true;
  }
  void operator()(FileOutcome::StoreFailed& o) {
    if (o.id == step.view.wav_request) step.view.store_fresh = true;
  }
  void operator()(FileOutcome::PresetFolder& o) {
    // A folder already listed gives its old index, so choosing it again just shows its row.
    // Without an index, as when the list could not be written, the menu stays as it was.
    const std::optional<std::size_t> index = folders::add(o.path);
    if (!index) return;
    const std::optional<std::size_t> row = presets::folder_row(*index);
    if (!row) return;
    View& view = step.view;
    view.preset_row = *row;
    view.preset_reveal = true;
    view.menu = OpenMenu{MenuKind::Presets{}, view.presets_anchor};
    view.menu_fresh = true;
    view.menu_rescan = true;
  }
  void operator()(FileOutcome::KitFolder& o) {
    const std::optional<std::size_t> row = kits::folder_row(kits::add(o.path));
    if (!row) return;
    View& view = step.view;
    view.kit_row = *row;
    view.kit_reveal = true;
    view.menu = OpenMenu{MenuKind::Kits{}, view.kits_anchor};
    view.menu_fresh = true;
    view.menu_rescan = true;
  }
  void operator()(FileOutcome::Nothing& o) {
    // The catalog and the preset tree are read again only here, on the editor thread, after the
    // file is complete; the audio thread takes the new catalog at its next free try.
    // A rebuilt catalog can hold the kits in other places: the steps go on from the saved kit.
    if (o.saved == FileOutcome::Nothing::Saved::Kit && kits::take_up(o.file)) {
      step.view.kit_index = kits::locate_patch(step.kit);
    }
    if (o.saved == FileOutcome::Nothing::Saved::Sound) presets::take_up(o.file);
    // The file itself is in place, so it was taken up above like any other save; the notice only
    // adds the warning.
    if (o.unflushed) {
      show_refusal(
          step.view, step.view.save_anchor,
          {"saved " + lossy_utf8(o.file.filename().native()) + ", but could not flush its folder",
           std::move(*o.unflushed)});
    }
  }
  void operator()(FileOutcome::SaveFailed& o) {
    show_refusal(step.view, step.view.save_anchor,
                 {"could not save " + o.file, std::move(o.reason)});
  }
};

}  // namespace

void apply_file_outcome(FrameStep& step) {
  std::optional<FileOutcome> outcome = files::take_outcome(*step.view.mailbox);
  if (!outcome) return;
  std::visit(OutcomeStep{step}, outcome->what);
}

}  // namespace dobrix
