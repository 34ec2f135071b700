/*
 * Runs real editors inside an offscreen host window and checks their pixels and the life of their
 * views. Opening an editor adds a child view to the host's content, host frames let it paint, and
 * the child's image can then be read back. Closing the editor, or opening it in another host,
 * takes the view away again. Where no EGL display can be had, the tests are skipped.
 */
#include "framework/ui/offscreen_shell.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "framework/params/testing/test_params.h"
#include "framework/ui/editor_ui.h"
#include "framework/ui/gui/parent_window.h"
#include "framework/ui/ui_editor.h"

namespace varne {
namespace {

using testing::TestParams;

// Paints a red square to look for in the image and counts its passes, which shows that the editor
// really ran.
class ShellHostUi final : public EditorUi<TestParams> {
 public:
  void ui(Ui& root, const BasicPluginContext<TestParams>&) override {
    root.painter().rect_filled({10, 10, 30, 30}, Color32::rgb(255, 0, 0));
    ++frames;
  }
  void opened(const BasicPluginContext<TestParams>&) override {}
  void state_changed(const BasicPluginContext<TestParams>&) override {}
  int frames = 0;
};

TEST(OffscreenShellHost, RunsAnEditorsFramesAndReadsItsPixelsBack) {
  // Without DISPLAY there is no X server to lean on, so the host has to manage offscreen.
  unsetenv("DISPLAY");
  std::string error;
  std::unique_ptr<OffscreenShellHost> host = OffscreenShellHost::create(400, 300, &error);
  if (!host) GTEST_SKIP() << "no EGL display: " << error;

  auto params = std::make_shared<TestParams>();
  auto owned = std::make_unique<ShellHostUi>();
  // The editor takes ownership below; this plain pointer is for reading `frames` and is valid
  // while the editor keeps the UI.
  ShellHostUi* ui = owned.get();
  auto editor = UiEditor::with_ui(params, 200, 120, std::move(owned));
  editor->open(ParentWindow::shell(&host->content()), for_test_params<Params>(params));
  ASSERT_EQ(host->content().children().size(), 1u);
  const ShellView& child = *host->content().children()[0];
  EXPECT_EQ(child.window(), host.get());
  EXPECT_EQ(editor->scale().get(), 1.0);

  // The editor paints on a frame of the host; a paced frame may be skipped.
  std::optional<RgbaImage> image;
  // Retries until the child has an image, pausing about a frame's length between tries. Fifty
  // rounds of 16 ms put the limit at roughly 0.8 seconds.
  for (int i = 0; i < 50 && !image; ++i) {
    host->frame();
    image = host->read_child(child);
    if (!image) std::this_thread::sleep_for(std::chrono::milliseconds(16));
  }
  ASSERT_TRUE(image);
  EXPECT_GE(ui->frames, 1);
  // The image has the size of the editor's view, not of the 400 by 300 host.
  EXPECT_EQ(image->width, 200u);
  EXPECT_EQ(image->height, 120u);
  auto at = [&](std::uint32_t x, std::uint32_t y) {
    // Four bytes per pixel, row after row: pixel 20,20 in a 200 wide image starts at (20 * 200 +
    // 20) * 4 = 16080.
    const std::uint8_t* p = &image->pixels[(std::size_t{y} * image->width + x) * 4];
    return std::array<int, 4>{p[0], p[1], p[2], p[3]};
  };
  // Top row first: the square sits near the top-left corner, the rest is the clear colour.
  EXPECT_EQ(at(20, 20), (std::array{255, 0, 0, 255}));
  EXPECT_NE(at(100, 100), (std::array{255, 0, 0, 255}));

  editor->close();
  EXPECT_TRUE(host->content().children().empty());
  host->frame();  // nothing left to run
}

TEST(OffscreenShellHost, OpeningAgainClosesTheEarlierView) {
  unsetenv("DISPLAY");
  std::string error;
  std::unique_ptr<OffscreenShellHost> first = OffscreenShellHost::create(400, 300, &error);
  if (!first) GTEST_SKIP() << "no EGL display: " << error;
  std::unique_ptr<OffscreenShellHost> second = OffscreenShellHost::create(400, 300, &error);
  // The first host has shown that EGL works here, so a failure now is an error and no reason to
  // skip.
  ASSERT_TRUE(second) << error;

  auto params = std::make_shared<TestParams>();
  auto editor = UiEditor::with_ui(params, 200, 120, std::make_unique<ShellHostUi>());
  editor->open(ParentWindow::shell(&first->content()), for_test_params<Params>(params));
  // Opened again without a close in between. An editor has one view at a time, so this call must
  // remove the child from the first host itself.
  editor->open(ParentWindow::shell(&second->content()), for_test_params<Params>(params));
  EXPECT_TRUE(first->content().children().empty()) << "the earlier view is closed";
  EXPECT_EQ(second->content().children().size(), 1u);
  editor->close();
  EXPECT_TRUE(second->content().children().empty());
}

}  // namespace
}  // namespace varne
