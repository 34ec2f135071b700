/*
 * Opens real windows and checks drawing, events and sizes from end to end. One handler paints a
 * child view green while another, on the content view, ends the event loop after a set number of
 * frames; both write what they receive into a Record that the test reads afterwards. The first
 * test then reads pixels back to see where the child appeared, and the second pumps events itself
 * until a resize arrives.
 */
#include "framework/ui/gui/shell_window.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "framework/ui/gui/child_shell.h"
#include "framework/ui/gui/gl.h"
#include "framework/ui/gui/glfw_init.h"

namespace varne {
namespace {

// Kept outside the handlers, which hold it by reference, because a handler's ownership passes to
// its view.
struct Record {
  std::vector<ShellEvent> events;
  int frames = 0;
};

// Paints its whole view green into a framebuffer of its own and presents it.
class GreenHandler final : public ShellHandler {
 public:
  explicit GreenHandler(Record& record) : record_(record) {}
  ~GreenHandler() override {
    // Zero means that no frame ran and the GL object was never made.
    if (framebuffer_ != 0) glDeleteFramebuffers(1, &framebuffer_);
    if (colour_ != 0) glDeleteRenderbuffers(1, &colour_);
  }
  EventAnswer on_event(ShellView&, const ShellEvent& event) override {
    record_.events.push_back(event);
    return EventAnswer::Ignored;
  }
  void on_frame(ShellView& view) override {
    ++record_.frames;
    // The GL calls below act on the current context, so this has to come first.
    view.make_current();
    auto width = to_physical(view.frame().width, view.scale());
    auto height = to_physical(view.frame().height, view.scale());
    // Made in the first frame rather than in the constructor, as a current context is needed.
    if (framebuffer_ == 0) {
      glGenFramebuffers(1, &framebuffer_);
      glGenRenderbuffers(1, &colour_);
    }
    glBindRenderbuffer(GL_RENDERBUFFER, colour_);
    // Storage is set anew each frame, so the buffer follows changes in the view's size or scale.
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, GLsizei(width), GLsizei(height));
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour_);
    glViewport(0, 0, GLsizei(width), GLsizei(height));
    glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // Unbinds the handler's own framebuffer before it is handed over as the source to present.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    view.present(framebuffer_, width, height);
  }

 private:
  Record& record_;
  GLuint framebuffer_ = 0;
  GLuint colour_ = 0;
};

// Closes the window after a few frames.
class ClosingHandler final : public ShellHandler {
 public:
  ClosingHandler(Record& record, int frames) : record_(record), frames_(frames) {}
  EventAnswer on_event(ShellView&, const ShellEvent& event) override {
    record_.events.push_back(event);
    return EventAnswer::Ignored;
  }
  void on_frame(ShellView& view) override {
    // Equality makes the request once, in exactly the frame asked for.
    if (++record_.frames == frames_) view.window()->request_close();
  }

 private:
  Record& record_;
  int frames_;
};

std::array<int, 3> pixel(const std::vector<std::uint8_t>& rgba, std::uint32_t width, double x,
                         double y, double scale) {
  // Rows are tightly packed from the top, four bytes a pixel. At scale 1 and width 200, the point
  // (60, 30) starts at byte (30 * 200 + 60) * 4 = 24240. Alpha is left out of the result, and at()
  // throws if the point lies outside the image.
  std::size_t i = (std::size_t(y * scale) * width + std::size_t(x * scale)) * 4;
  return {rgba.at(i), rgba.at(i + 1), rgba.at(i + 2)};
}

TEST(ShellWindow, ChildViewShowsInsideItsFrameOnlyAndHearsResizes) {
  std::string error;
  auto window = ShellWindow::open({"test", 200, 150}, &error);
  ASSERT_TRUE(window) << error;
  Record outer;
  Record child;
  window->content().set_handler(std::make_unique<ClosingHandler>(outer, 5));
  ShellView* view = default_child_shell().open_child(
      ParentWindow::shell(&window->content()), {"child", 50, 40},
      [&child](ShellView&) { return std::make_unique<GreenHandler>(child); });
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(view->in_window());
  double s = window->scale();

  view->set_frame({20, 10, 60, 40});
  // Setting the frame reports the new size at once, before the event loop has run.
  ASSERT_EQ(child.events.size(), 1u);
  EXPECT_EQ(child.events[0],
            ShellEvent(Resized{60, 40, to_physical(60, s), to_physical(40, s), s}));
  view->set_frame({30, 10, 60, 40});  // moved, not resized
  EXPECT_EQ(child.events.size(), 1u);

  window->run();
  EXPECT_EQ(outer.frames, 5);
  // The child may have drawn one frame fewer than the content view, whose fifth frame asks for the
  // close.
  EXPECT_GE(child.frames, 4);
  ASSERT_FALSE(outer.events.empty());
  EXPECT_EQ(outer.events.back(), ShellEvent(WillClose{}));

  window->composite();
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  auto rgba = window->read_pixels(width, height);
  ASSERT_EQ(rgba.size(), std::size_t(width) * height * 4);
  const std::array<int, 3> green{0, 255, 0};
  const std::array<int, 3> black{0, 0, 0};
  // The child's frame covers x from 30 to 90 and y from 10 to 50. The green points are one inside
  // it and one near each of two opposite corners; the black ones lie two units beyond each of the
  // four sides.
  EXPECT_EQ(pixel(rgba, width, 60, 30, s), green);
  EXPECT_EQ(pixel(rgba, width, 31, 11, s), green);
  EXPECT_EQ(pixel(rgba, width, 89, 49, s), green);
  EXPECT_EQ(pixel(rgba, width, 28, 30, s), black);
  EXPECT_EQ(pixel(rgba, width, 92, 30, s), black);
  EXPECT_EQ(pixel(rgba, width, 60, 52, s), black);
  EXPECT_EQ(pixel(rgba, width, 60, 8, s), black);

  default_child_shell().close_child(view);
  EXPECT_TRUE(window->content().children().empty());
}

TEST(ShellWindow, ContentSizeAndLimits) {
  std::string error;
  auto window = ShellWindow::open({"sizes", 320, 200}, &error);
  ASSERT_TRUE(window) << error;
  EXPECT_EQ(window->content_logical_size(), std::pair(320u, 200u));
  EXPECT_EQ(window->content().frame().width, 320.0);
  Record record;
  // The limit of 1000 frames keeps this handler from closing the window; here it serves to record
  // events.
  window->content().set_handler(std::make_unique<ClosingHandler>(record, 1000));
  window->set_resizable(true);
  window->set_content_limits(100, 100, 1000, 800, std::nullopt);
  window->resize_content(400, 300);
  bool resized = false;
  // The window system may answer a resize late, so this waits in up to 100 rounds of at most 0.02
  // s, about 2 s, and stops as soon as the new width is reported.
  for (int i = 0; i < 100 && !resized; ++i) {
    glfwWaitEventsTimeout(0.02);
    for (const auto& e : record.events) {
      if (const auto* r = std::get_if<Resized>(&e)) resized |= r->logical_width == 400.0;
    }
  }
  EXPECT_TRUE(resized);
  EXPECT_EQ(window->content_logical_size(), std::pair(400u, 300u));
}

}  // namespace
}  // namespace varne
