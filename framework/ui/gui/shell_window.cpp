#include "framework/ui/gui/shell_window.h"

#include <algorithm>
#include <cmath>

#include "framework/ui/gui/gl.h"
#include "framework/ui/gui/glfw_init.h"

namespace varne {
namespace {

ShellWindow* owner(GLFWwindow* window) {
  return static_cast<ShellWindow*>(glfwGetWindowUserPointer(window));
}

std::uint32_t round_points(double value) {
  double r = std::round(value);
  if (r <= 0.0) return 0;
  return r >= 4294967295.0 ? 4294967295u : static_cast<std::uint32_t>(r);
}

void composite_children(const ShellView& view, double origin_x, double origin_y, double scale,
                        int window_height) {
  for (const auto& child : view.children()) {
    double x = origin_x + child->frame().x;
    double y = origin_y + child->frame().y;
    if (child->presented_framebuffer() != 0) {
      // GL rows count from the bottom; frames from the top.
      int left = static_cast<int>(std::lround(x * scale));
      int top = static_cast<int>(std::lround(y * scale));
      int width = static_cast<int>(child->presented_width());
      int height = static_cast<int>(child->presented_height());
      glBindFramebuffer(GL_READ_FRAMEBUFFER, child->presented_framebuffer());
      glBlitFramebuffer(0, 0, width, height, left, window_height - top - height, left + width,
                        window_height - top, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    composite_children(*child, x, y, scale, window_height);
  }
}

}  // namespace

std::unique_ptr<ShellWindow> ShellWindow::open(const WindowOptions& options, std::string* error) {
  if (!glfw_ready()) {
    if (error != nullptr) *error = "no display";
    return nullptr;
  }
  float scale = 1.0f;
  if (GLFWmonitor* monitor = glfwGetPrimaryMonitor()) {
    float unused = 1.0f;
    glfwGetMonitorContentScale(monitor, &scale, &unused);
  }
  if (!(scale >= 1.0f)) scale = 1.0f;
  glfwDefaultWindowHints();
  glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
  glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
  glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
  glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
  glfwWindowHint(GLFW_RESIZABLE, GLFW_FALSE);
  int width = static_cast<int>(to_physical(options.width, scale));
  int height = static_cast<int>(to_physical(options.height, scale));
  GLFWwindow* native = glfwCreateWindow(width, height, options.title.c_str(), nullptr, nullptr);
  if (native == nullptr) {
    if (error != nullptr) *error = "the window or its OpenGL 3.3 context could not be made";
    return nullptr;
  }
  std::unique_ptr<ShellWindow> window(new ShellWindow);
  window->window_ = native;
  glfwSetWindowUserPointer(native, window.get());
  glfwMakeContextCurrent(native);
  glfwSwapInterval(0);
  window->content_ = std::make_unique<ShellView>();
  window->content_->attach(window.get());
  window->update_content_frame();

  glfwSetFramebufferSizeCallback(native, [](GLFWwindow* w, int, int) {
    ShellWindow* self = owner(w);
    self->update_content_frame();
    self->mark_damaged();
  });
  glfwSetWindowContentScaleCallback(
      native, [](GLFWwindow* w, float, float) { owner(w)->update_content_frame(); });
  glfwSetWindowFocusCallback(native, [](GLFWwindow* w, int focused) {
    ShellEvent event = focused ? ShellEvent(Focused{}) : ShellEvent(Unfocused{});
    owner(w)->content().send(event);
    for (const auto& child : owner(w)->content().children()) child->send(event);
  });
  glfwSetWindowRefreshCallback(native, [](GLFWwindow* w) {
    owner(w)->mark_damaged();
    owner(w)->present_if_damaged();
  });
  return window;
}

ShellWindow::~ShellWindow() {
  if (window_ == nullptr) return;
  make_current();
  content_.reset();
  glfwDestroyWindow(window_);
}

double ShellWindow::scale() const {
  float x = 1.0f;
  float y = 1.0f;
  glfwGetWindowContentScale(window_, &x, &y);
  return x > 0.0f ? x : 1.0;
}

void ShellWindow::run() {
  using Clock = std::chrono::steady_clock;
  Clock::time_point next = Clock::now() + kFrameInterval;
  while (!glfwWindowShouldClose(window_)) {
    double wait = std::chrono::duration<double>(next - Clock::now()).count();
    if (wait > 0.0)
      glfwWaitEventsTimeout(wait);
    else
      glfwPollEvents();
    if (glfwWindowShouldClose(window_)) break;
    Clock::time_point now = Clock::now();
    if (now < next) continue;
    next += kFrameInterval;
    if (next < now) next = now + kFrameInterval;  // a slow frame does not make the next ones race
    frame();
  }
  content_->send(WillClose{});
}

void ShellWindow::request_close() { glfwSetWindowShouldClose(window_, GLFW_TRUE); }

void ShellWindow::frame() {
  if (ShellHandler* handler = content_->handler()) handler->on_frame(*content_);
  // A handler may open or close children while they run: walk a snapshot, skipping the closed.
  std::vector<ShellView*> children;
  for (const auto& child : content_->children()) children.push_back(child.get());
  for (ShellView* child : children) {
    bool still_open = false;
    for (const auto& c : content_->children()) still_open |= c.get() == child;
    if (still_open && child->handler() != nullptr) child->handler()->on_frame(*child);
  }
  present_if_damaged();
}

void ShellWindow::present_if_damaged() {
  if (!damaged_) return;
  composite();
  glfwSwapBuffers(window_);
  damaged_ = false;
}

void ShellWindow::composite() {
  make_current();
  int width = 0;
  int height = 0;
  glfwGetFramebufferSize(window_, &width, &height);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  glDrawBuffer(GL_BACK);
  glViewport(0, 0, width, height);
  glDisable(GL_SCISSOR_TEST);
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  composite_children(*content_, 0.0, 0.0, scale(), height);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
}

std::vector<std::uint8_t> ShellWindow::read_pixels(std::uint32_t& width,
                                                   std::uint32_t& height) const {
  make_current();
  int w = 0;
  int h = 0;
  glfwGetFramebufferSize(window_, &w, &h);
  width = static_cast<std::uint32_t>(w);
  height = static_cast<std::uint32_t>(h);
  std::vector<std::uint8_t> rows(static_cast<std::size_t>(w) * h * 4);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
  std::vector<std::uint8_t> top_down(rows.size());
  std::size_t stride = static_cast<std::size_t>(w) * 4;
  for (int y = 0; y < h; ++y) {
    std::copy_n(rows.data() + (h - 1 - y) * stride, stride, top_down.data() + y * stride);
  }
  return top_down;
}

void ShellWindow::set_resizable(bool resizable) {
  glfwSetWindowAttrib(window_, GLFW_RESIZABLE, resizable ? GLFW_TRUE : GLFW_FALSE);
}

std::uint32_t ShellWindow::to_pixels(std::uint32_t points) const {
  std::uint32_t pixels = to_physical(points, scale());
  return pixels > 2147483647u ? 2147483647u : pixels;
}

void ShellWindow::set_content_limits(
    std::uint32_t min_width, std::uint32_t min_height, std::uint32_t max_width,
    std::uint32_t max_height, std::optional<std::pair<std::uint32_t, std::uint32_t>> aspect) {
  glfwSetWindowSizeLimits(window_, static_cast<int>(to_pixels(std::max(min_width, 1u))),
                          static_cast<int>(to_pixels(std::max(min_height, 1u))),
                          static_cast<int>(to_pixels(max_width)),
                          static_cast<int>(to_pixels(max_height)));
  if (aspect && aspect->first != 0 && aspect->second != 0) {
    glfwSetWindowAspectRatio(window_, static_cast<int>(std::min(aspect->first, 2147483647u)),
                             static_cast<int>(std::min(aspect->second, 2147483647u)));
  }
}

void ShellWindow::pin_content_size(std::uint32_t width, std::uint32_t height) {
  int w = static_cast<int>(to_pixels(width));
  int h = static_cast<int>(to_pixels(height));
  glfwSetWindowSizeLimits(window_, w, h, w, h);
}

void ShellWindow::resize_content(std::uint32_t width, std::uint32_t height) {
  glfwSetWindowSize(window_, static_cast<int>(to_pixels(width)),
                    static_cast<int>(to_pixels(height)));
}

std::optional<std::pair<std::uint32_t, std::uint32_t>> ShellWindow::content_logical_size() const {
  int w = 0;
  int h = 0;
  glfwGetFramebufferSize(window_, &w, &h);
  double s = scale();
  if (w <= 0 || h <= 0) return std::nullopt;
  return std::pair{round_points(w / s), round_points(h / s)};
}

void ShellWindow::make_current() const {
  if (glfwGetCurrentContext() != window_) glfwMakeContextCurrent(window_);
}

void ShellWindow::update_content_frame() {
  int w = 0;
  int h = 0;
  glfwGetFramebufferSize(window_, &w, &h);
  double s = scale();
  ShellView::Frame frame{0.0, 0.0, w / s, h / s};
  if (frame == content_->frame()) return;
  // The content view's Resized carries the real pixel size, not one rounded back from points.
  content_->frame_ = frame;
  content_->send(Resized{frame.width, frame.height, static_cast<std::uint32_t>(std::max(w, 0)),
                         static_cast<std::uint32_t>(std::max(h, 0)), s});
}

}  // namespace varne
