#pragma once

#include "framework/au/au_instance.h"
#include "framework/ui/plugin_context.h"

namespace varne::au {

// The context an instance's editor is opened with: its shared parameters, the runtime's task
// spawners and a bridge whose gestures and values reach the host (and a bound version 3
// extension), whose resizes respect the editor hold, and whose state goes to the audio thread.
// It refers to the instance, which outlives its editor.
PluginContext make_editor_context(AuInstance& instance);

}  // namespace varne::au
