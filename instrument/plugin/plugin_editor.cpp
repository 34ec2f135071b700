#include "instrument/plugin/plugin_editor.h"

#include <cmath>

#include "framework/ui/editor_ui.h"
#include "framework/ui/gui/glfw_cursor.h"
#include "framework/ui/native_cursor.h"
#include "framework/ui/ui_editor.h"

namespace dobrix {
namespace {

// EDITOR-CALLBACK SEAM: until the editor callback and the editor preference files exist, the
// editor opens at 90 % and draws nothing. Replace both with the saved opening scale and the
// instrument's user interface.
constexpr float kOpeningScale = 90.0f;

class BlankUi final : public varne::EditorUi<DobrixParams> {
 public:
  void ui(varne::Ui&, const varne::BasicPluginContext<DobrixParams>&) override {}
  void opened(const varne::BasicPluginContext<DobrixParams>&) override {}
  void state_changed(const varne::BasicPluginContext<DobrixParams>&) override {}
};

uint32_t scaled(float design, float scale_percent) {
  return uint32_t(std::round(design * scale_percent / 100.0f));
}

}  // namespace

EditorPixels editor_size(float scale_percent) {
  return {scaled(1577.0f, scale_percent), scaled(1039.0f, scale_percent)};
}

std::unique_ptr<varne::Editor> make_editor(std::shared_ptr<DobrixParams> params) {
  const EditorPixels size = editor_size(kOpeningScale);
  auto editor = varne::UiEditor::with_ui(std::move(params), size.width, size.height,
                                         std::make_unique<BlankUi>());
  editor->set_resizable(true);
  editor->set_min_size(789, 520);
  editor->set_max_size(1971, 1299);
  // The editor shows its own cursors at the end of each frame, over the window that holds it.
  varne::install_native_cursor(varne::glfw_cursor());
  return editor;
}

}  // namespace dobrix
