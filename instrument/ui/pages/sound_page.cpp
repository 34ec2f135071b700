/*
 * Runs one frame of the sound page as a fixed sequence over the shared frame step. Macro learning
 * goes first, then the panels edit the kit in place, and the wires and voice marks come last so
 * that they lie over the panels. The calls share step.changed to report edits.
 */
#include "instrument/ui/pages/sound_page.h"

#include <array>
#include <cstdint>

#include "instrument/ui/macros/learn.h"
#include "instrument/ui/pages/matrix_panel.h"
#include "instrument/ui/sound/amp_panel.h"
#include "instrument/ui/sound/cross_modulation.h"
#include "instrument/ui/sound/envelope_panel.h"
#include "instrument/ui/sound/filter_panel.h"
#include "instrument/ui/sound/lfo_panel.h"
#include "instrument/ui/sound/macro_panel.h"
#include "instrument/ui/sound/mixer_panel.h"
#include "instrument/ui/sound/oscillator_setup.h"
#include "instrument/ui/wires/wire_overlay.h"

namespace dobrix::sound {

void sound_page(FrameStep& step) {
  // The wires draw against the macros as they were before this frame's edits.
  std::array<std::int32_t, kKitMacros> macro_values{};
  // This copy has to be taken before learn and the panels, which are handed the kit and may change
  // it.
  for (std::size_t i = 0; i < macro_values.size(); ++i) macro_values[i] = step.kit.macros[i].value;

  macros::learn(step.view, step.kit, step.viz, step.changed);
  oscillator_setup(step.ui, step.view, step.kit, step.host, step.origin, step.changed);
  cross_modulation(step.ui, step.view, step.kit, step.host, step.origin, step.changed);
  mixer_panel(step.ui, step.view, step.kit, step.host, step.viz, step.origin, step.changed);
  lfo_panel(step.ui, step.view, step.kit, step.host, step.viz, step.origin, step.changed);
  filter_panel(step.ui, step.view, step.kit, step.host, step.viz, step.origin, step.changed);
  envelope_panel(step.ui, step.view, step.kit, step.host, step.viz, step.origin, step.changed);
  macro_panel(step.ui, step.view, step.kit, step.host, step.viz, step.origin, step.changed);
  matrix_panel(step.ui, step.view, step.kit, step.host, step.viz, step.origin, step.changed);
  amp_panel(step.ui, step.view, step.kit, step.host, step.viz, step.origin, step.changed);
  // The sound is passed as the panels left it, while macro_values still holds the earlier macros.
  // The pad indexes kit.sounds directly, so it must be in range before this pass.
  wires::overlay(step.ui, step.view, step.kit.sounds[step.view.pad], step.host, step.changed,
                 step.origin, step.viz, step.view.pad, macro_values);
  macros::voice_marks(step.ui, step.view, step.kit, step.viz, step.view.pad, step.changed,
                      step.origin);
}

}  // namespace dobrix::sound
