#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/ui/pass_input.h"
#include "framework/ui/testing/ui_harness.h"
#include "framework/ui/ui_key.h"
#include "framework/ui/ui_pass.h"
#include "instrument/core/patch.h"
#include "instrument/core/viz.h"
#include "instrument/ui/host/host.h"
#include "instrument/ui/testing/recording_host.h"
#include "instrument/ui/view/view.h"

namespace dobrix::testing {

// Puts back what the editor keeps process-wide (the keyboard settings cache, the UI scale, the
// file-work flag), so that each test starts as a new process would.
void reset_editor_process_state();

// Whole editor frames for tests, on a toolkit harness whose window is the editor's design size
// times `scale`. It holds the editor state, the working kit, the engine read-out and the host
// (its own `RecordingHost` unless one is given). Input is given in design points and scaled by
// `scale` here, so cases read like the layout they test. The harness runs one idle frame when it
// is made, so the first frame a test runs is the window's second pass.
class FrameHarness {
 public:
  // What a frame runs: the editor's frame function or a stand-in with its arguments.
  using Screen = std::function<bool(varne::Ui&, View&, Patch&, HostSurface&, Viz&)>;

  explicit FrameHarness(float scale = 1.0f, Screen screen = {});
  FrameHarness(float scale, HostSurface& host, Screen screen = {});
  FrameHarness(const FrameHarness&) = delete;
  FrameHarness& operator=(const FrameHarness&) = delete;

  // Runs the screen once; its answer (false without a screen).
  bool frame();
  // Runs `body` in place of the screen (an editor's own frame function, for example).
  void frame(const std::function<void(varne::Ui&)>& body);
  void frames(int n) {
    for (int i = 0; i < n; ++i) frame();
  }

  // Input in design points.
  void move(float x, float y);
  void press(float x, float y, int button = 0);
  void release(float x, float y, int button = 0);
  void click(float x, float y, int button = 0);
  // Presses at `from`, moves to `to` in `steps` frames, then releases there (steps + 2 frames,
  // run by the screen).
  void drag(std::pair<float, float> from, std::pair<float, float> to, int steps = 1);
  void wheel_lines(float lines) { ui_.wheel_lines(lines); }
  void key(varne::UiKey key) { ui_.key(key); }
  void key_down(varne::UiKey key) { ui_.key_down(key); }
  void key_up(varne::UiKey key) { ui_.key_up(key); }
  // Held modifiers from now on (the toolkit hears of them in the next frame).
  void hold(varne::Modifiers held) { ui_.hold(held); }
  void text(std::string_view utf8) { ui_.text(utf8); }
  void hover_files(std::vector<varne::HoveredFile> files) { ui_.hover_files(std::move(files)); }
  void drop_files(const std::vector<std::filesystem::path>& paths) { ui_.drop_files(paths); }
  void set_window_focus(bool focused) { ui_.set_window_focus(focused); }

  // What tests read.
  varne::testing::UiHarness& ui() { return ui_; }
  const std::vector<varne::PaintOp>& ops() const { return ui_.ops(); }
  std::vector<varne::UiKey> claimed_keys();
  float scale() const { return scale_; }
  HostSurface& host() { return host_; }
  // The harness's own host; null when the test gave one.
  RecordingHost* recording() { return own_host_.get(); }

  View view;
  Patch patch = Patch::initial();
  std::unique_ptr<Viz> viz = std::make_unique<Viz>();
  Screen screen;

 private:
  FrameHarness(float scale, std::unique_ptr<RecordingHost> own, HostSurface* host, Screen screen);

  float scale_;
  std::unique_ptr<RecordingHost> own_host_;
  HostSurface& host_;
  varne::testing::UiHarness ui_;
};

}  // namespace dobrix::testing
