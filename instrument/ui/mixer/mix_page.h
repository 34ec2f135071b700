#pragma once

#include "framework/ui/painter.h"

namespace varne {
class Ui;
}

namespace dobrix {
class HostSurface;
struct Patch;
struct View;
struct Viz;
}  // namespace dobrix

namespace dobrix::mixer {

// The "Mix & perform" page of an editor area whose top-left corner is `origin`: a mixer strip per
// sound, the master strip, the learn step, the kit macros and two sound macro areas with their
// sound tabs. Edits go into the kit (and the host for host parameters) and set `changed`.
void page(const varne::Ui& ui, View& view, Patch& patch, HostSurface& host, Viz& viz,
          varne::Point origin, bool& changed);

}  // namespace dobrix::mixer
