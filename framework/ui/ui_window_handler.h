#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "framework/core/editor.h"
#include "framework/ui/editor_ui.h"
#include "framework/ui/fit_size.h"
#include "framework/ui/gui/editor_scale.h"
#include "framework/ui/gui/shell_handler.h"
#include "framework/ui/pass_input.h"
#include "framework/ui/plugin_context.h"
#include "framework/ui/resize_corrector.h"
#include "framework/ui/ui_context.h"
#include "framework/ui/ui_renderer.h"
#include "framework/ui/visuals.h"

namespace varne {

// Holds painting back after slow surface acquires.
struct PaintPacer {
  std::optional<std::chrono::steady_clock::time_point> hold_until;
  std::chrono::nanoseconds hold{0};
};

// The toolkit's modifier state, from the last event that carried modifiers.
struct ModifierState {
  bool alt = false;
  bool ctrl = false;
  bool shift = false;
  bool mac_cmd = false;
  bool command = false;
};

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
};

// The per-opening state of an editor's child view: one is made by the shell's open call and
// dropped when the view closes.
class UiWindowHandler final : public ShellHandler {
 public:
  // Makes the renderer for the view at the opening scale, gives the toolkit context the editor
  // font and fills the state from `setup`.
  static std::unique_ptr<UiWindowHandler> create(ShellView& view, UiWindowSetup setup);

  EventAnswer on_event(ShellView& view, const ShellEvent& event) override;
  void on_frame(ShellView& view) override;

  std::vector<UiEvent> pending_events;
  std::vector<HoveredFile> hovered_files;
  std::vector<std::shared_ptr<const PathDrop>> dropped_files;
  std::vector<std::uint32_t> param_ids;
  std::vector<double> param_values;
  std::optional<std::string> last_failure;
  std::shared_ptr<UiContext> toolkit_context;
  // After the toolkit context: it goes first, as its backend lives in that context.
  std::optional<UiRenderer> renderer;
  Visuals visuals;
  std::chrono::steady_clock::time_point start;
  PaintPacer pacer;
  std::optional<std::chrono::steady_clock::time_point> redraw_at;
  std::optional<std::chrono::steady_clock::time_point> resize_started;
  std::optional<std::chrono::steady_clock::time_point> resize_activity;
  std::shared_ptr<HostedUi> ui;
  PluginContext context;
  // Physical key → the key it was routed as, for keys pressed while kept.
  std::unordered_map<int, UiKey> held_keys;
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
  ModifierState modifiers;
  bool dirty = true;
  ResizeCorrector corrector;
};

}  // namespace varne
