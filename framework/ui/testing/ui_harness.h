#pragma once

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string_view>
#include <vector>

#include "framework/ui/cursor_icon.h"
#include "framework/ui/pass_input.h"
#include "framework/ui/ui_context.h"
#include "framework/ui/ui_pass.h"

namespace varne::testing {

// Runs toolkit passes for tests: a real context and font atlas, no renderer and no display, and
// a fake clock that moves 16 ms a frame. Input calls queue events for the next `frame`; a pass
// takes at most one change of each button or key, so `click` needs two frames (press, then
// release) and `double_click` four. Painters record their calls (`ops`).
class UiHarness {
 public:
  static constexpr double kFrameSeconds = 0.016;

  explicit UiHarness(float width = 400.0f, float height = 300.0f, float pixels_per_point = 1.0f);

  UiContext& context() { return *context_; }
  const std::shared_ptr<UiContext>& shared_context() const { return context_; }

  void move(float x, float y);
  void press(float x, float y, int button = 0);
  void release(float x, float y, int button = 0);
  void click(float x, float y, int button = 0);
  void double_click(float x, float y);
  // One line is 20 points; positive scrolls up.
  void wheel_lines(float lines);
  // Presses and releases `key` with the harness's modifiers.
  void key(UiKey key);
  // One half of a key stroke, for keys held across frames.
  void key_down(UiKey key);
  void key_up(UiKey key);
  // Presses `keys` together (taken in one frame), then releases them.
  void keys_together(std::initializer_list<UiKey> keys);
  // One text event per character.
  void text(std::string_view utf8);
  void hover_files(std::vector<HoveredFile> files);
  void drop_files(const std::vector<std::filesystem::path>& paths);
  // Held modifiers for the events queued from now on.
  Modifiers modifiers;
  // Sets the held modifiers and tells the toolkit at once, as a window does on a modifier key.
  void hold(Modifiers held);
  // The window's keyboard focus: losing it queues the focus loss a window sends.
  void set_window_focus(bool focused);
  bool window_focused() const { return window_focused_; }
  // Moves the clock on, beyond the 16 ms each frame adds.
  void advance(double seconds) { time_ += seconds; }
  double time() const { return time_; }

  // Runs one pass with the queued events; a failure of the body is thrown again.
  const PassOutput& frame(const std::function<void(Ui&)>& body);
  // The last pass's output (its draw data lives until the next pass) and cursor icon.
  const PassOutput& last_output() const { return output_; }
  const std::vector<PaintOp>& ops() const { return context_->recorded_ops(); }
  CursorIcon cursor_icon() const;
  // Paints the last pass off screen (EGL) and writes it as a PNG; false when no OpenGL context
  // can be had or the file cannot be written.
  bool snapshot_png(const std::filesystem::path& path);

 private:
  std::shared_ptr<UiContext> context_;
  float width_;
  float height_;
  float pixels_per_point_;
  double time_ = 0.0;
  bool window_focused_ = true;
  std::vector<UiEvent> events_;
  std::vector<HoveredFile> hovered_;
  std::vector<std::shared_ptr<const PathDrop>> dropped_;
  PassOutput output_;
};

}  // namespace varne::testing
