#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/core/editor.h"
#include "framework/ui/editor_ui.h"
#include "framework/ui/fit_size.h"
#include "framework/ui/gui/editor_scale.h"
#include "framework/ui/gui/shell_event.h"
#include "framework/ui/gui/shell_handler.h"
#include "framework/ui/key_routing.h"
#include "framework/ui/paint_pacer.h"
#include "framework/ui/pass_input.h"
#include "framework/ui/plugin_context.h"
#include "framework/ui/resize_corrector.h"
#include "framework/ui/ui_context.h"
#include "framework/ui/ui_renderer.h"
#include "framework/ui/visuals.h"

namespace varne {

using UiClock = std::chrono::steady_clock;

// The memory key under which the hosted user interface refuses a hovered or dropped file: a
// temporary `std::filesystem::path` stored with id `memory_id(kRefuseDropKey)`.
inline constexpr std::string_view kRefuseDropKey = "varne-ui.refuse-drop";

// The paths of a drag's files; none when it holds no files.
std::optional<std::vector<std::filesystem::path>> dragged_files(const DragData& data);

// What `Editor::open` hands to the window handler of a new opening.
struct UiWindowSetup {
  PluginContext context;
  std::shared_ptr<UiContext> toolkit_context;
  std::shared_ptr<HostedUi> ui;
  Visuals visuals;
  std::optional<std::string_view> font;
  EditorSize size;
  std::shared_ptr<std::atomic<std::uint64_t>> size_cell;
  EditorScale scale;
  double opening_scale = 1.0;
  EditorSize min_size;
  EditorSize max_size;
  std::optional<Aspect> aspect;
  std::vector<std::uint32_t> param_ids;
  std::vector<double> param_values;
  std::shared_ptr<std::atomic<bool>> lost_flag;
  // The handler's clock and renderer; tests put their own in.
  std::function<UiClock::time_point()> now = &UiClock::now;
  RendererFactory make_renderer = gl_renderer_factory();
};

// The per-opening state of an editor's child view: one is made by the shell's open call and
// dropped when the view closes.
class UiWindowHandler final : public ShellHandler {
 public:
  // Makes the renderer for the view at the opening scale, gives the toolkit context the editor
  // font and fills the state from `setup`.
  static std::unique_ptr<UiWindowHandler> create(ShellView& view, UiWindowSetup setup);

  EventAnswer on_event(ShellView& view, const ShellEvent& event) override;
  // One tick of the 15 ms timer: carries resizes, and when something changed runs one pass of
  // the hosted user interface and paints it.
  void on_frame(ShellView& view) override;

  // Whether the user interface refused `path` in its last pass (compared component-wise).
  static bool path_refused(const UiContext& context, const std::filesystem::path& path);
  EventAnswer file_hover(ShellView& view, const KeyModifiers& mods, const DragData& data,
                         bool entered, double x, double y);
  // The dropped paths as dropped files.
  static std::vector<std::shared_ptr<const PathDrop>> file_drop(
      const std::vector<std::filesystem::path>& paths);

  std::vector<UiEvent> pending_events;
  std::vector<HoveredFile> hovered_files;
  std::vector<std::shared_ptr<const PathDrop>> dropped_files;
  std::vector<std::uint32_t> param_ids;
  std::vector<double> param_values;
  std::optional<std::string> last_failure;
  std::shared_ptr<UiContext> toolkit_context;
  // After the toolkit context: it goes first, as its backend lives in that context.
  std::unique_ptr<FrameRenderer> renderer;
  Visuals visuals;
  UiClock::time_point start;
  PaintPacer pacer;
  std::optional<UiClock::time_point> redraw_at;
  std::optional<UiClock::time_point> resize_started;
  std::optional<UiClock::time_point> resize_activity;
  std::shared_ptr<HostedUi> ui;
  PluginContext context;
  HeldKeys held_keys;
  std::shared_ptr<std::atomic<std::uint64_t>> size_cell;
  EditorScale scale{1.0};
  std::shared_ptr<std::atomic<bool>> lost_flag;
  EditorSize current_size{0, 0};
  std::pair<float, float> pointer{0.0f, 0.0f};
  std::optional<std::string_view> font;
  EditorSize min_size{1, 1};
  EditorSize max_size{1, 1};
  EditorSize last_pending{0, 0};
  EditorSize window_physical{0, 0};
  EditorSize fitted_size{0, 0};
  std::optional<std::pair<float, float>> drop_point;
  std::optional<Aspect> aspect;
  std::optional<EditorSize> host_resize;
  float applied_scale = 1.0f;
  Modifiers modifiers;
  // Keys only reach a focused window, so a new opening counts as focused until told otherwise.
  bool window_focused = true;
  bool dirty = true;
  ResizeCorrector corrector;
  std::function<UiClock::time_point()> now;
  RendererFactory make_renderer;

 private:
  void on_resized(const Resized& event);
  void rebuild_after_device_loss(ShellView& view);
  // Runs the pass and paints it (from step "no renderer" on).
  void draw(UiClock::time_point now_instant);
  EventAnswer on_key(const KeyInput& event);
  EventAnswer on_mouse(const ShellEvent& event);
  EventAnswer on_drop(ShellView& view, const Dropped& event);
};

}  // namespace varne
