/*
 * Creates the editor window and the user interface inside it, both from a single reading of the
 * preferred scale, so that they start at the same size.
 */
#include "instrument/plugin/plugin_editor.h"

#include <cmath>

#include "framework/ui/gui/glfw_cursor.h"
#include "framework/ui/native_cursor.h"
#include "framework/ui/ui_editor.h"
#include "instrument/ui/prefs/ui_prefs.h"
#include "instrument/ui/show.h"

namespace dobrix {
namespace {

uint32_t scaled(float design, float scale_percent) {
  return uint32_t(std::round(design * scale_percent / 100.0f));
}

}  // namespace

EditorPixels editor_size(float scale_percent) {
  return {scaled(1577.0f, scale_percent), scaled(1039.0f, scale_percent)};
}

std::unique_ptr<DobrixUi> make_ui(uint16_t scale) {
  return std::make_unique<DobrixUi>(scale, show);
}

std::unique_ptr<varne::Editor> make_editor(std::shared_ptr<DobrixParams> params) {
  const uint16_t scale = ui_prefs::opening_scale();
  const EditorPixels size = editor_size(float(scale));
  auto editor =
      varne::UiEditor::with_ui(std::move(params), size.width, size.height, make_ui(scale));
  editor->set_resizable(true);
  // The limits equal editor_size at 50 and 125 percent: 788.5 × 519.5 rounds to 789 × 520, and
  // 1971.25 × 1298.75 to 1971 × 1299. They are literals, so a new design size must be carried over
  // here.
  editor->set_min_size(789, 520);
  editor->set_max_size(1971, 1299);
  // The editor shows its own cursors at the end of each frame, over the window that holds it.
  varne::install_native_cursor(varne::glfw_cursor());
  return editor;
}

}  // namespace dobrix
