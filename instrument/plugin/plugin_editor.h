#pragma once

#include <cstdint>
#include <memory>

#include "framework/core/editor.h"
#include "instrument/plugin/bank.h"

namespace dobrix {

struct EditorPixels {
  uint32_t width = 0;
  uint32_t height = 0;
  bool operator==(const EditorPixels&) const = default;
};

// The editor's size at a UI scale in percent: the 1577 × 1039 design, scaled in single precision
// and rounded half away from zero.
EditorPixels editor_size(float scale_percent);

// The editor host around the instrument's user interface, opening at the saved UI scale. Makes
// the window shell's cursor the process's native cursor.
std::unique_ptr<varne::Editor> make_editor(std::shared_ptr<DobrixParams> params);

}  // namespace dobrix
