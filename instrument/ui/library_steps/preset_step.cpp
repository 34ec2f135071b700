/*
 * Turns preset rows into menu nodes and replaces a pad's sound with a preset. Stepping picks a
 * neighbour in the flat preset list, loads it and hands it to the installer, which carries over
 * what belongs to the pad, updates the host and marks the view as changed.
 */
#include "instrument/ui/library_steps/preset_step.h"

#include <utility>

#include "instrument/ui/host/host_push.h"
#include "instrument/ui/library/step_target.h"

namespace dobrix {

namespace presets {

widgets::MenuNode to_node(const Item& row, bool marked) {
  widgets::MenuNode node;
  node.label = row.label;
  for (const Item& child : row.children) node.children.push_back(to_node(child, false));
  node.enabled = row.enabled;
  node.dimmed = row.dim;
  node.checked = marked;
  return node;
}

std::vector<widgets::MenuNode> menu_nodes(const std::vector<Item>& rows,
                                          std::optional<std::size_t> marked) {
  std::vector<widgets::MenuNode> nodes;
  nodes.reserve(rows.size());
  // An empty `marked` equals no index, so no row is checked then.
  for (std::size_t i = 0; i < rows.size(); ++i) nodes.push_back(to_node(rows[i], marked == i));
  return nodes;
}

}  // namespace presets

void step_preset(View& view, Patch& kit, HostSurface& host, std::size_t slot, int direction,
                 bool& changed) {
  if (slot >= kSounds) return;
  const std::vector<presets::Step> steps = presets::steps();
  const std::size_t n = steps.size();
  if (n == 0) return;
  std::optional<std::size_t> start = view.preset_refs[slot];
  // The remembered position is used only while it lies inside the current list; otherwise the
  // pad's sound is searched for among the presets.
  if (!start || *start >= n) start = presets::find_step(kit.sounds[slot], static_cast<int>(slot));
  const std::size_t target = step_target(start, direction, n);
  std::optional<Sound> loaded = presets::load_step(steps[target]);
  // Leaving before the install keeps sound, host and remembered position together.
  if (!loaded) return;
  install_preset(view, kit, host, slot, std::move(*loaded), target, changed);
}

void install_preset(View& view, Patch& kit, HostSurface& host, std::size_t slot, Sound preset,
                    std::optional<std::size_t> ref, bool& changed) {
  if (slot >= kSounds) return;
  // A reference into the patch, not a copy: what the pad keeps must be taken from it before the
  // assignment below overwrites it.
  const Sound& old = kit.sounds[slot];
  preset.color = old.color;
  preset.note = old.note;
  preset.keep_global_routes(old);
  preset.fill_macro_names(static_cast<int>(slot));
  kit.sounds[slot] = std::move(preset);
  push_host_sound(host, kit, slot);
  // An empty `ref` clears the position, so the next step searches by the sound.
  view.preset_refs[slot] = ref;
  view.reset_sample_gaps();
  view.revision += 1;
  changed = true;
}

void step_preset(FrameStep& step, std::size_t pad, int direction) {
  step_preset(step.view, step.kit, step.host, pad, direction, step.changed);
}

}  // namespace dobrix
