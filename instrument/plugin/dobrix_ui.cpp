#include "instrument/plugin/dobrix_ui.h"

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "framework/ui/color32.h"
#include "framework/ui/ui_key.h"
#include "instrument/plugin/channel_filter.h"
#include "instrument/plugin/standalone_link.h"
#include "instrument/plugin/standalone_prefs.h"
#include "instrument/plugin/varne_host.h"
#include "instrument/ui/frame/claimed_keys.h"
#include "instrument/ui/host/host_push.h"
#include "instrument/ui/library/kit_cache.h"
#include "instrument/ui/prefs/ui_prefs.h"

namespace dobrix {
namespace {

// Whether the program runs with its audio output or MIDI input started; never in the plug-in.
bool standalone_controllers() {
  const StandaloneLink* link = standalone_link();
  return link && (link->output() || link->midi());
}

}  // namespace

DobrixUi::DobrixUi(uint16_t scale, Frame frame) : frame_(std::move(frame)) {
  view_.scale_percent = scale;
  view_.applied_scale = scale;
}

void DobrixUi::ui(varne::Ui& root, const varne::BasicPluginContext<DobrixParams>& context) {
  DobrixParams& params = *context.params;
  SharedPatch& shared = params.patch;

  if (standalone_controllers()) standalone_prefs::maintain();

  if (!scale_read_) {
    view_.scale_percent = ui_prefs::opening_scale();
    scale_read_ = true;
  }

  if (shared.generation() != generation_) take_shared(shared);

  VarneHost host(context);
  const bool changed = frame_(root, view_, patch_, host, params.viz);

  if (changed) {
    if (std::optional<uint64_t> won = shared.replace_from(generation_, patch_)) {
      // The generation this edit got, not a re-read: a kit replaced right after would otherwise
      // pass for this one and never be taken.
      generation_ = *won;
      params.note_names.publish(patch_);
      shared.cache_json();
    } else {
      // Another writer replaced the kit since the copy was taken: its kit wins, the edit goes,
      // and so do the values the frame sent to the host parameters (a whole kit's after a kit
      // pick), which the next blocks would otherwise write into the winning kit.
      take_shared(shared);
      push_host_sounds(host, patch_);
    }
  }

  const std::vector<varne::UiKey> keys = claimed_editor_keys(view_);
  root.context().claim_keys(keys);
}

void DobrixUi::state_changed(const varne::BasicPluginContext<DobrixParams>& context) {
  DobrixParams& params = *context.params;
  SharedPatch& shared = params.patch;
  if (!shared.was_restored() || shared.generation() == generation_) return;
  SharedPatch::Versioned current = shared.read_versioned();
  patch_ = std::move(current.kit);
  generation_ = current.generation;
  view_.forget_history();
  params.note_names.publish(patch_);
  const StandaloneLink* link = standalone_link();
  if (std::unique_ptr<const MidiLink> midi = link ? link->midi() : nullptr) {
    midi->set_channel(kit_channel_filter(patch_.midi_channel));
  }
}

void DobrixUi::take_shared(SharedPatch& shared) {
  SharedPatch::Versioned current = shared.read_versioned();
  patch_ = std::move(current.kit);
  generation_ = current.generation;
  if (std::optional<std::size_t> index = kits::locate_patch(patch_)) view_.kit_index = *index;
  view_.forget_history();
  if (shared.json_generation() != generation_) shared.cache_json();
}

}  // namespace dobrix
