#pragma once

#include <cstdint>
#include <memory>

#include "framework/core/editor.h"
#include "instrument/plugin/bank.h"
#include "instrument/plugin/dobrix_ui.h"

namespace dobrix {

struct EditorPixels {
  uint32_t width = 0;
  uint32_t height = 0;
  bool operator==(const EditorPixels&) const = default;
};

// The editor's size at a UI scale in percent: the 1577 × 1039 design, scaled in single precision
// and rounded half away from zero.
EditorPixels editor_size(float scale_percent);

// The instrument's user interface for an editor opening at `scale` percent.
std::unique_ptr<DobrixUi> make_ui(uint16_t scale);

// The editor host around the instrument's user interface, sized for and opening at the scale the
// editor preferences choose.
std::unique_ptr<varne::Editor> make_editor(std::shared_ptr<DobrixParams> params);

}  // namespace dobrix
