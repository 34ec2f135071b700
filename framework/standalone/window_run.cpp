/*
 * Builds the standalone's window and runs it to the end. `run_window` opens the shell, makes the
 * menu model and editor context, stacks the editor area under the menu strip, and gives everything
 * to one `StandaloneHandler` set on the content view. The order matters: the strip needs the
 * area's address, and the handler needs both views and the model. Resize requests and the keyboard
 * switch are shared objects through which these parts communicate.
 */
#include "framework/standalone/window_run.h"

#include <GLFW/glfw3.h>

#include <algorithm>

#include "framework/standalone/editor_area.h"
#include "framework/standalone/menu.h"
#include "framework/standalone/menu_strip.h"
#include "framework/standalone/presets.h"
#include "framework/standalone/standalone_handler.h"
#include "framework/standalone/window_shell.h"
#include "framework/ui/gui/shell_view.h"
#include "framework/ui/gui/shell_window.h"
#include "framework/utils/save_dialog.h"

namespace dobrix::varne_standalone::windowed {
namespace {

// Places the window in the middle of the primary monitor's work area.
void center_on_screen(varne::ShellWindow& window) {
  GLFWmonitor* monitor = glfwGetPrimaryMonitor();
  // With no monitor the window stays where it was placed.
  if (monitor == nullptr) return;
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  glfwGetMonitorWorkarea(monitor, &x, &y, &width, &height);
  int window_width = 0;
  int window_height = 0;
  glfwGetWindowSize(window.native(), &window_width, &window_height);
  // A 600-wide window in a 1920-wide area goes 660 from its left edge. A window larger than the
  // area starts at the area's origin, not beyond it.
  glfwSetWindowPos(window.native(), x + std::max((width - window_width) / 2, 0),
                   y + std::max((height - window_height) / 2, 0));
}

}  // namespace

bool run_window(WindowSetup s, std::string* error) {
  // The reference outlives the later move of `s.editor`, since moving a `unique_ptr` leaves the
  // editor object in place.
  varne::Editor& editor = *s.editor;
  const Size size = editor.size();
  const bool can_resize = editor.can_resize();
  const bool can_maximize = editor.can_maximize();
  const Size min = editor.min_size();
  const Size max = editor.max_size();

  auto resize_request = std::make_shared<ResizeRequest>(0);
  auto keyboard = std::make_shared<KeyboardSwitch>(s.qwerty_keys);

  // The editor's height plus the strip is the content height, so the editor keeps its full size.
  std::unique_ptr<varne::ShellWindow> shell =
      varne::ShellWindow::open({s.plugin_name, size.first, size.second + kStripHeight}, error);
  // Nothing else has been built yet; the setup, with its editor, is destroyed on return.
  if (!shell) return false;
  center_on_screen(*shell);
  // The handler keeps a plain pointer to this local, so it has to live through `run()`.
  ShellWindowControl control(*shell);

  // The build step.
  auto preset_controller = presets::PresetController::create(
      s.runtime, s.presets_dir, std::make_shared<varne::ZenitySaveDialog>());
  menu::InstallArgs menus;
  menus.plugin_name = s.plugin_name;
  menus.has_inputs = s.has_inputs;
  menus.channels = s.channels;
  menus.input = s.input;
  menus.output = s.output;
  menus.midi = s.midi;
  menus.presets = preset_controller;
  menus.keyboard = keyboard;
  menus.bus_layouts = s.bus_layouts;
  menus.audio_host = s.audio_host;
  menus.midi_layer = s.midi_layer;
  std::shared_ptr<menu::MenuModel> model = menu::install(std::move(menus));

  // A resizable editor gets its own limits; a fixed one has the window pinned to its size.
  if (can_resize) {
    make_resizable(&control);
    if (!can_maximize) disable_zoom(&control);
    install_content_limits(&control, min, max);
  } else {
    pin_content_size(&control, size);
  }
  varne::PluginContext context =
      synthesize_editor_context(s.runtime, s.transport, s.state_queue, resize_request);
  editor.set_uses_system_scale(true);

  varne::ShellView& content = shell->content();
  // Placed below the strip, at the editor's own size.
  auto area = std::make_unique<varne::ShellView>(
      varne::ShellView::Frame{0.0, static_cast<double>(kStripHeight),
                              static_cast<double>(size.first), static_cast<double>(size.second)});
  area->set_handler(std::make_unique<EditorArea>());
  varne::ShellView& area_view = content.add_child(std::move(area));
  auto strip = std::make_unique<varne::ShellView>(varne::ShellView::Frame{
      0.0, 0.0, static_cast<double>(size.first), static_cast<double>(kStripHeight)});
  strip->set_handler(std::make_unique<MenuStrip>(model, &area_view));
  varne::ShellView& strip_view = content.add_child(std::move(strip));

  auto handler = std::make_unique<StandaloneHandler>(s.transport);
  handler->input = s.input;
  handler->output = s.output;
  // The editor is not opened here: the view and context wait in the handler as a pending open.
  handler->pending_open.emplace(&area_view, std::move(context));
  handler->center_child = can_resize;
  // From here on the handler owns the editor and `s.editor` is null.
  handler->plugin_editor = std::move(s.editor);
  handler->resize_request = resize_request;
  handler->runtime = s.runtime;
  handler->midi_queue = s.midi_queue;
  handler->keyboard_enabled = keyboard;
  handler->preset_controller = preset_controller;
  // Moved only if there is one, which ties the thread's lifetime to the handler's.
  if (s.midi_thread) handler->midi_thread.emplace(std::move(*s.midi_thread));
  handler->last_size = size;
  handler->min_limit = min;
  handler->max_limit = max;
  handler->has_inputs = s.has_inputs;
  handler->window = &control;
  handler->area = &area_view;
  handler->strip = &strip_view;
  handler->menus = model;
  // Done last, when the fields are filled, because the content view takes ownership and the local
  // pointer is empty afterwards.
  content.set_handler(std::move(handler));

  if (s.opened) s.opened(*shell);
  // Blocks until the window closes. The true below therefore means that a window was opened and
  // has finished.
  shell->run();
  return true;
}

}  // namespace dobrix::varne_standalone::windowed
