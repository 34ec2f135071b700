/*
 * Runs the real window on an X11 display, with fake audio and MIDI layers behind it. A probe
 * counts frames inside the event loop, takes a picture, sends a synthetic mouse click, takes a
 * second picture and closes the window. Only after `run_window` returns are the two pictures
 * written out as PNG files and checked at chosen points.
 */
#include "framework/standalone/window_run.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "framework/params/testing/test_params.h"
#include "framework/standalone/channel.h"
#include "framework/standalone/testing/fake_audio_layer.h"
#include "framework/standalone/testing/fake_midi_layer.h"
#include "framework/standalone/testing/tone_plugin.h"
#include "framework/standalone/tests/window_fakes.h"
#include "framework/standalone/tests/x11/window_probe.h"
#include "framework/standalone/window_shell.h"
#include "framework/ui/editor_ui.h"
#include "framework/ui/gui/shell_view.h"
#include "framework/ui/gui/shell_window.h"
#include "framework/ui/png_file.h"
#include "framework/ui/ui_editor.h"
#include "framework/utils/home_dir.h"

// X11 last: its macros (None, True, Bool…) clash with names above.
#include <GLFW/glfw3.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

extern "C" Display* glfwGetX11Display(void);

namespace dobrix::varne_standalone::windowed {
namespace {

// The window's picture, RGBA top row first.
struct Picture {
  std::vector<std::uint8_t> rgba;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  double scale = 1.0;

  // Composites first so that `read_pixels` picks up the current content, and keeps the scale so
  // that later lookups can be made in points.
  static Picture of(varne::ShellWindow& window) {
    Picture p;
    window.composite();
    p.rgba = window.read_pixels(p.width, p.height);
    p.scale = window.scale();
    return p;
  }
  // At a point of the window, in points.
  std::uint32_t at(double x, double y) const {
    // Points become pixels by the scale, truncated: at scale 2 the point (300, 25) reads pixel
    // (600, 50).
    auto px = static_cast<std::size_t>(x * scale);
    auto py = static_cast<std::size_t>(y * scale);
    // `at` throws when the offset is past the end of the buffer, for example on an empty picture.
    const std::uint8_t* c = &rgba.at((py * width + px) * 4);
    // Packs red, green and blue as 0xRRGGBB and drops alpha, the same form as `kEditorBlue`.
    return std::uint32_t{c[0]} << 16 | std::uint32_t{c[1]} << 8 | c[2];
  }
};

// Clicks at a point of the window, given in points. The X server delivers a fake button event
// wherever the pointer is, so the motion has to come before the press and release.
void click(varne::ShellWindow& window, double x, double y) {
  Display* display = glfwGetX11Display();
  int left = 0;
  int top = 0;
  glfwGetWindowPos(window.native(), &left, &top);
  double s = window.scale();
  XTestFakeMotionEvent(display, -1, left + static_cast<int>(x * s), top + static_cast<int>(y * s),
                       0);
  XTestFakeButtonEvent(display, 1, True, 0);
  XTestFakeButtonEvent(display, 1, False, 0);
  // Xlib buffers requests; without the flush the click could sit in the client while the frames go
  // by.
  XFlush(display);
}

// Must stay equal to the colour `PaintedUi` fills with; the three parts pack to 0x285AA0.
constexpr std::uint32_t kEditorBlue = 40 << 16 | 90 << 8 | 160;

// Paints the whole editor one colour.
class PaintedUi final : public varne::EditorUi<varne::testing::TestParams> {
 public:
  void ui(varne::Ui& root, const varne::BasicPluginContext<varne::testing::TestParams>&) override {
    root.painter().rect_filled(root.rect(), varne::Color32::rgb(40, 90, 160));
  }
  void opened(const varne::BasicPluginContext<varne::testing::TestParams>&) override {}
  void state_changed(const varne::BasicPluginContext<varne::testing::TestParams>&) override {}
};

// The presets menu reads the user's preset folder: each test gets a fresh home of its own.
class StandaloneWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time out of each other's folders.
    home_ =
        std::filesystem::temp_directory_path() / ("dobrix-window-" + std::to_string(::getpid()));
    std::filesystem::create_directories(home_);
    varne::set_home_for_tests(home_.string());
  }
  void TearDown() override {
    varne::clear_home_for_tests();
    std::filesystem::remove_all(home_);
  }
  std::filesystem::path home_;
};

TEST_F(StandaloneWindow, StripAndEditorArePaintedAndMenusDropOverTheEditor) {
  auto [sender, receiver] = Channel<midi::MidiCmd>::open();
  WindowSetup setup(midi::MidiController(sender,
                                         std::make_shared<midi::CurrentDevices>(
                                             std::vector<std::optional<std::string>>(1)),
                                         std::make_shared<midi::ChannelCell>(midi::kOmniFilter), 1),
                    Transport(120.0, 48000.0));
  setup.plugin_name = "Dobrix";
  auto editor = varne::UiEditor::with_ui(std::make_shared<varne::testing::TestParams>(), 600, 400,
                                         std::make_unique<PaintedUi>());
  editor->set_resizable(true);
  editor->set_min_size(300, 200);
  editor->set_max_size(1200, 800);
  setup.editor = std::move(editor);
  setup.input = std::make_shared<testing::FakeInput>();
  setup.output = std::make_shared<testing::FakeOutput>();
  setup.runtime = std::make_shared<RuntimeLock>(testing::TonePlugin<>::create());
  setup.midi_queue = midi::make_midi_queue();
  setup.state_queue = std::make_shared<StateQueue>(1);
  setup.bus_layouts = {{0, 2}};
  setup.presets_dir = home_ / "presets";
  setup.audio_host = std::make_shared<testing::FakeAudioLayer>();
  setup.midi_layer = std::make_shared<FakeMidiLayer>();

  Picture closed;
  Picture open;
  // The lambdas capture locals by reference, which is sound because they run inside `run_window`,
  // before this test's scope ends.
  setup.opened = [&](varne::ShellWindow& window) {
    Probe::add_to(window, [&](int frame) {
      // The early frames give the window time to appear and paint. The picture is taken before the
      // click, so it shows the closed menu.
      if (frame == 40) {
        closed = Picture::of(window);
        click(window, 98, 10);  // "Settings"
      }
      // Forty more frames let the click arrive and the menu open. Returning true on this same
      // frame makes the probe close the window, which ends `run_window`.
      if (frame == 80) open = Picture::of(window);
      return frame == 80;
    });
  };
  std::string error;
  ASSERT_TRUE(run_window(std::move(setup), &error)) << error;
  // Still empty if the loop ended before frame 80; stopping here keeps the lookups below from
  // throwing.
  ASSERT_FALSE(open.rgba.empty());
  const std::filesystem::path out(DOBRIX_TEST_OUTPUT_DIR);
  varne::write_png(out / "window_run.png", closed.rgba, closed.width, closed.height);
  varne::write_png(out / "window_run_menu.png", open.rgba, open.width, open.height);

  // The strip holds the menu titles; the editor is painted below it.
  std::set<std::uint32_t> strip_colours;
  // More than one colour in the strip means something was drawn on its background.
  for (double y = 0; y < kStripHeight; ++y) {
    for (double x = 0; x < 600; ++x) strip_colours.insert(closed.at(x, y));
  }
  EXPECT_GT(strip_colours.size(), 1u);
  EXPECT_EQ(closed.at(300, kStripHeight + 5), kEditorBlue);
  // Column 599 is the last of a 600-wide editor. Row 419 lies inside a 400-high editor only if
  // that editor starts at row 20 or lower, so this also checks that it was moved down and not cut
  // short.
  EXPECT_EQ(closed.at(599, 419), kEditorBlue);

  // An open menu drops over the editor, which still shows beside it.
  EXPECT_NE(open.at(110, kStripHeight + 12), kEditorBlue);
  // Far from the menu title that was clicked, so the dropped menu should not reach it.
  EXPECT_EQ(open.at(500, 300), kEditorBlue);
}

}  // namespace
}  // namespace dobrix::varne_standalone::windowed
