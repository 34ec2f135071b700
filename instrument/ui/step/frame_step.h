#pragma once

#include <optional>

#include "framework/ui/painter.h"
#include "framework/ui/ui_pass.h"
#include "framework/ui/widget_id.h"
#include "instrument/core/patch.h"
#include "instrument/core/viz.h"
#include "instrument/ui/host/host.h"
#include "instrument/ui/view/view.h"

namespace dobrix {

// What every step of the editor frame works on: the editor's area, its state, the working kit,
// the host, the engine read-out, the area's top-left point and whether the frame changed the kit.
struct FrameStep {
  varne::Ui& ui;
  View& view;
  Patch& kit;
  HostSurface& host;
  Viz& viz;
  varne::Point origin;
  bool& changed;
  // `View::typing` as the page found it: the modal stage's Escape reads it.
  std::optional<varne::WidgetId> typing_at_page = std::nullopt;
};

}  // namespace dobrix
