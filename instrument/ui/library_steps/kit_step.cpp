/*
 * Loads a kit from the shared catalog into the working patch and passes it on to the host. A menu
 * pick and a previous/next step find their index in different ways, then meet in one loader. The
 * pick takes the catalog only if it can be had at once, while the step rebuilds it first.
 */
#include "instrument/ui/library_steps/kit_step.h"

#include <memory>
#include <optional>

#include "instrument/ui/host/host_push.h"
#include "instrument/ui/library/step_target.h"
#include "instrument/ui/library/kit_cache.h"
#include "instrument/ui/library/kit_menu.h"

namespace dobrix {

namespace {

// A whole kit hands its own MIDI channel to the input; a sounds-only kit kept the current one.
void load_catalog_kit(Patch& patch, HostSurface& host, const KitRef& kit) {
  // The patch is filled first, because the push and the channel below read from it.
  kits::install(patch, kit);
  push_host_sounds(host, patch);
  if (!kit.sounds_only) host.set_midi_channel(patch.midi_channel);
}

}  // namespace

std::pair<bool, std::size_t> apply_kit(Patch& patch, HostSurface& host,
                                       std::span<const std::size_t> path, bool& changed) {
  const std::optional<std::size_t> index = kits::index_of(path);
  if (!index) return {false, 0};
  const std::optional<std::shared_ptr<const Catalog>> catalog = kits::try_catalog();
  // Nothing has been touched yet, so a refusal leaves patch, host and `changed` as they were.
  if (!catalog || *index >= (*catalog)->all.size()) return {false, *index};
  load_catalog_kit(patch, host, (*catalog)->all[*index]);
  changed = true;
  return {true, *index};
}

void step_kit(View& view, Patch& patch, HostSurface& host, int direction, bool& changed) {
  // Every step rebuilds, so kits just added to a folder are found.
  const std::shared_ptr<const Catalog> catalog = kits::cache(true);
  const std::size_t n = catalog->all.size();
  if (n == 0) return;
  std::optional<std::size_t> start = view.kit_index;
  // A remembered index can lie past the end of a rebuilt, shorter catalog; the position is then
  // looked up from the patch itself.
  if (!start || *start >= n) start = catalog->find(patch);
  const std::size_t target = step_target(start, direction, n);
  load_catalog_kit(patch, host, catalog->all[target]);
  view.kit_index = target;
  view.reset_sample_gaps();
  view.revision += 1;
  changed = true;
}

void step_kit(FrameStep& step, int direction) {
  step_kit(step.view, step.kit, step.host, direction, step.changed);
}

}  // namespace dobrix
