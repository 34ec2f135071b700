#include "framework/ui/gui/glfw_cursor.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/ui/gui/glfw_init.h"
#include "framework/ui/gui/shell_window.h"

namespace varne {
namespace {

// Shows one cursor in its first frame, then closes the window.
class CursorHandler final : public ShellHandler {
 public:
  explicit CursorHandler(CursorIcon icon) : icon_(icon) {}
  EventAnswer on_event(ShellView&, const ShellEvent&) override { return EventAnswer::Ignored; }
  void on_frame(ShellView& view) override {
    if (++frames_ == 1) glfw_cursor()->show(icon_);
    if (frames_ == 2) view.window()->request_close();
  }

 private:
  CursorIcon icon_;
  int frames_ = 0;
};

// The cursor image the X server shows now: width, height, hot spot and ARGB pixels.
struct ShownImage {
  int width = 0;
  int height = 0;
  int hot_x = 0;
  int hot_y = 0;
  std::vector<unsigned long> argb;
};

ShownImage shown(Display* display) {
  ShownImage out;
  if (XFixesCursorImage* image = XFixesGetCursorImage(display)) {
    out = {image->width, image->height, image->xhot, image->yhot,
           std::vector<unsigned long>(image->pixels, image->pixels + image->width * image->height)};
    XFree(image);
  }
  return out;
}

ShownImage show_in_frame(ShellWindow& window, Display* display, CursorIcon icon) {
  window.content().set_handler(std::make_unique<CursorHandler>(icon));
  glfwSetWindowShouldClose(window.native(), GLFW_FALSE);
  window.run();
  glfwPollEvents();  // sends GLFW's requests
  XSync(display, False);
  return shown(display);
}

TEST(GlfwCursor, ShowsOverTheWindowWhoseFrameRuns) {
  std::string error;
  auto window = ShellWindow::open({"cursor", 200, 150}, &error);
  ASSERT_TRUE(window) << error;
  std::unique_ptr<Display, int (*)(Display*)> display(XOpenDisplay(nullptr), XCloseDisplay);
  ASSERT_NE(display, nullptr);
  int event_base = 0;
  int error_base = 0;
  ASSERT_TRUE(XFixesQueryExtension(display.get(), &event_base, &error_base));
  glfwSetCursorPos(window->native(), 100, 75);

  for (CursorIcon icon : {CursorIcon::Default, CursorIcon::Text, CursorIcon::ResizeHorizontal,
                          CursorIcon::PointingHand, CursorIcon::Grab, CursorIcon::Grabbing,
                          CursorIcon::NotAllowed}) {
    EXPECT_NE(glfw_cursor()->cursor(icon), nullptr) << static_cast<int>(icon);
  }

  // Our own images: 16 × 16 with the hot spot in the middle, black and white pixels.
  const ShownImage grab = show_in_frame(*window, display.get(), CursorIcon::Grab);
  ASSERT_EQ(grab.width, 16);
  ASSERT_EQ(grab.height, 16);
  EXPECT_EQ(grab.hot_x, 8);
  EXPECT_EQ(grab.hot_y, 8);
  EXPECT_EQ(grab.argb[7] & 0xffffffffu, 0xff000000u);  // the raised finger's outline
  EXPECT_EQ(grab.argb[0] & 0xff000000u, 0u);           // transparent corner
  const ShownImage refused = show_in_frame(*window, display.get(), CursorIcon::NotAllowed);
  ASSERT_EQ(refused.width, 16);
  EXPECT_NE(refused.argb, grab.argb);
  EXPECT_EQ(refused.argb[8 * 16 + 8] & 0xffffffffu, 0xff000000u);  // the slash
  EXPECT_EQ(show_in_frame(*window, display.get(), CursorIcon::Grabbing).argb.size(), 256u);

  // A standard cursor replaces the image; outside a frame nothing is shown.
  const ShownImage arrow = show_in_frame(*window, display.get(), CursorIcon::Default);
  EXPECT_NE(arrow.argb, refused.argb);
  glfw_cursor()->show(CursorIcon::Grab);
  glfwPollEvents();
  XSync(display.get(), False);
  EXPECT_EQ(shown(display.get()).argb, arrow.argb);
}

}  // namespace
}  // namespace varne
