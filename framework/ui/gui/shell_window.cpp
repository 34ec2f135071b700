/*
 * Opens a GLFW window, runs its event loop and turns GLFW callbacks into events for a tree of
 * views. The callbacks find the window through GLFW's user pointer, convert pixels to points and
 * pick a view by hit test, capture or focus. Key presses wait in pending_key_ until their
 * characters have arrived, so the other input handlers flush it first to keep events in order. The
 * loop also ticks a frame timer: the handlers run, and if anything set damaged_, the presented
 * framebuffers are blitted to the back buffer and swapped. The hover, capture and focus pointers
 * do not own their views and must pass alive() before they are used.
 */
#include "framework/ui/gui/shell_window.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "framework/ui/gui/gl.h"
#include "framework/ui/gui/glfw_init.h"
#include "framework/ui/gui/w3c_keys.h"

namespace varne {
namespace {

// Set while a window runs its frame; main thread only.
ShellWindow* framing_window = nullptr;

// Valid because open() stores the user pointer before it installs any callback.
ShellWindow* owner(GLFWwindow* window) {
  return static_cast<ShellWindow*>(glfwGetWindowUserPointer(window));
}

// Unlike to_physical, this lets a length round down to 0.
std::uint32_t round_points(double value) {
  double r = std::round(value);
  if (r <= 0.0) return 0;
  return r >= 4294967295.0 ? 4294967295u : static_cast<std::uint32_t>(r);
}

// Draws a child before its own children and siblings in list order, so nested and later views end
// up on top. Origins add up in points and are rounded to pixels once per view, which keeps
// rounding errors from building up with depth.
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
      // The blit copies pixels 1:1 at the presented size, not the frame's size. With window height
      // 600, scale 2, a frame at (10, 20) and 200 × 100 presented pixels, left is 20, top is 40
      // and the target rows run from 460 to 560.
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
  // No window exists yet to ask for its scale, so the primary monitor's stands in for sizing.
  // Without a monitor, or with a scale below 1 or NaN, 1.0 is used.
  float scale = 1.0f;
  if (GLFWmonitor* monitor = glfwGetPrimaryMonitor()) {
    float unused = 1.0f;
    glfwGetMonitorContentScale(monitor, &scale, &unused);
  }
  if (!(scale >= 1.0f)) scale = 1.0f;
  // GLFW hints persist between window creations, so start from the defaults.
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
  // The constructor is private, which rules out make_unique here.
  std::unique_ptr<ShellWindow> window(new ShellWindow);
  window->window_ = native;
  glfwSetWindowUserPointer(native, window.get());
  glfwMakeContextCurrent(native);
  // Swaps do not wait for the display's refresh; the timer in run() sets the pace.
  glfwSwapInterval(0);
  window->content_ = std::make_unique<ShellView>();
  window->content_->attach(window.get());
  // No handler is set yet, so this first Resized goes unheard. An owner that sets one later can
  // read the starting size from the content view's frame.
  window->update_content_frame();

  glfwSetFramebufferSizeCallback(native, [](GLFWwindow* w, int, int) {
    ShellWindow* self = owner(w);
    self->update_content_frame();
    self->mark_damaged();
  });
  glfwSetWindowContentScaleCallback(
      native, [](GLFWwindow* w, float, float) { owner(w)->update_content_frame(); });
  glfwSetWindowFocusCallback(native, [](GLFWwindow* w, int focused) {
    // A press typed before the focus change must be delivered before it.
    owner(w)->flush_key();
    ShellEvent event = focused ? ShellEvent(Focused{}) : ShellEvent(Unfocused{});
    owner(w)->content().send(event);
    for (const auto& child : owner(w)->content().children()) child->send(event);
  });
  // Redraws at once from the framebuffers already presented, without waiting for the next frame or
  // running frame handlers.
  glfwSetWindowRefreshCallback(native, [](GLFWwindow* w) {
    owner(w)->mark_damaged();
    owner(w)->present_if_damaged();
  });
  window->install_input_callbacks();
  return window;
}

// The content view goes first, while the GL context still exists, because its handlers may own GL
// objects. Left to normal member destruction, it would outlive the native window.
ShellWindow::~ShellWindow() {
  if (window_ == nullptr) return;
  make_current();
  content_.reset();
  glfwDestroyWindow(window_);
}

// Uses the horizontal scale for both axes. The fallback keeps the result positive, since callers
// divide by it.
double ShellWindow::scale() const {
  float x = 1.0f;
  float y = 1.0f;
  glfwGetWindowContentScale(window_, &x, &y);
  return x > 0.0f ? x : 1.0;
}

void ShellWindow::run() {
  using Clock = std::chrono::steady_clock;
  // Frames are due at fixed steps, so a late wake-up does not shift the ones after it: if the
  // frame due at 15 ms runs at 17 ms, the next is still due at 30 ms. If it runs at 50 ms, the
  // missed steps are dropped and the next is due at 65 ms.
  Clock::time_point next = Clock::now() + kFrameInterval;
  while (!glfwWindowShouldClose(window_)) {
    double wait = std::chrono::duration<double>(next - Clock::now()).count();
    if (wait > 0.0)
      glfwWaitEventsTimeout(wait);
    else
      glfwPollEvents();
    // A press's characters arrive in the same batch of events as the press.
    flush_key();
    // An event handler may have asked to close, in which case no further frame runs.
    if (glfwWindowShouldClose(window_)) break;
    Clock::time_point now = Clock::now();
    // Events can end the wait early; go back and wait for the rest of the interval.
    if (now < next) continue;
    next += kFrameInterval;
    if (next < now) next = now + kFrameInterval;  // a slow frame does not make the next ones race
    frame();
  }
  content_->send(WillClose{});
}

bool ShellWindow::visible() const {
  return glfwGetWindowAttrib(window_, GLFW_ICONIFIED) == GLFW_FALSE &&
         glfwGetWindowAttrib(window_, GLFW_VISIBLE) == GLFW_TRUE;
}

// Sets a flag that run() tests, so the call returns at once and the window still exists
// afterwards.
void ShellWindow::request_close() { glfwSetWindowShouldClose(window_, GLFW_TRUE); }

ShellWindow* ShellWindow::framing() { return framing_window; }

void ShellWindow::frame() {
  flush_key();
  // Whatever the handlers show through the window-less interfaces (the native cursor) goes to
  // this window.
  struct Framing {
    // Holds the window that was framing before, if any. Restoring it in the destructor keeps
    // nested frames correct and also covers an exception from a handler.
    ShellWindow* outer;
    ~Framing() { framing_window = outer; }
  } framing{std::exchange(framing_window, this)};
  content_->run_frame();
  present_if_damaged();
}

// damaged_ starts out true, so a new window paints its background even if no view has presented
// anything.
void ShellWindow::present_if_damaged() {
  if (!damaged_) return;
  composite();
  glfwSwapBuffers(window_);
  damaged_ = false;
}

// Redraws the whole picture, because a swap leaves the back buffer's old content undefined.
void ShellWindow::composite() {
  make_current();
  int width = 0;
  int height = 0;
  glfwGetFramebufferSize(window_, &width, &height);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  glDrawBuffer(GL_BACK);
  glViewport(0, 0, width, height);
  // A scissor left enabled by a view's painting in this shared context would clip both the clear
  // and the blits.
  glDisable(GL_SCISSOR_TEST);
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  composite_children(*content_, 0.0, 0.0, scale(), height);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
}

// Call composite() first: after a swap the back buffer's content is undefined.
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
    // GL returns the bottom row first, so rows are copied in reverse: with h = 3, output row 0
    // comes from row 2.
    std::copy_n(rows.data() + (h - 1 - y) * stride, stride, top_down.data() + y * stride);
  }
  return top_down;
}

void ShellWindow::set_resizable(bool resizable) {
  glfwSetWindowAttrib(window_, GLFW_RESIZABLE, resizable ? GLFW_TRUE : GLFW_FALSE);
}

// GLFW takes sizes as int, hence the cap at the largest int. Zero points still give 1 pixel,
// through to_physical.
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
  // The terms form a ratio, so they are not scaled to pixels, just capped to fit an int.
  if (aspect && aspect->first != 0 && aspect->second != 0) {
    glfwSetWindowAspectRatio(window_, static_cast<int>(std::min(aspect->first, 2147483647u)),
                             static_cast<int>(std::min(aspect->second, 2147483647u)));
  }
}

// Equal minimum and maximum limits leave the window a single allowed size.
void ShellWindow::pin_content_size(std::uint32_t width, std::uint32_t height) {
  int w = static_cast<int>(to_pixels(width));
  int h = static_cast<int>(to_pixels(height));
  glfwSetWindowSizeLimits(window_, w, h, w, h);
}

void ShellWindow::resize_content(std::uint32_t width, std::uint32_t height) {
  glfwSetWindowSize(window_, static_cast<int>(to_pixels(width)),
                    static_cast<int>(to_pixels(height)));
}

// Works back from real pixels: 151 pixels at scale 1.5 are 100.67 points, reported as 101.
std::optional<std::pair<std::uint32_t, std::uint32_t>> ShellWindow::content_logical_size() const {
  int w = 0;
  int h = 0;
  glfwGetFramebufferSize(window_, &w, &h);
  double s = scale();
  if (w <= 0 || h <= 0) return std::nullopt;
  return std::pair{round_points(w / s), round_points(h / s)};
}

void ShellWindow::make_current() const {
  // Skips the context switch when this window's context is already current.
  if (glfwGetCurrentContext() != window_) glfwMakeContextCurrent(window_);
}

void ShellWindow::update_content_frame() {
  int w = 0;
  int h = 0;
  glfwGetFramebufferSize(window_, &w, &h);
  double s = scale();
  ShellView::Frame frame{0.0, 0.0, w / s, h / s};
  // Several callbacks can report the same change; an unchanged frame sends no second Resized.
  if (frame == content_->frame()) return;
  // The content view's Resized carries the real pixel size, not one rounded back from points.
  content_->frame_ = frame;
  content_->send(Resized{frame.width, frame.height, static_cast<std::uint32_t>(std::max(w, 0)),
                         static_cast<std::uint32_t>(std::max(h, 0)), s});
}

namespace {

KeyModifiers modifiers_of(int mods) {
  return {(mods & GLFW_MOD_SHIFT) != 0, (mods & GLFW_MOD_CONTROL) != 0, (mods & GLFW_MOD_ALT) != 0,
          (mods & GLFW_MOD_SUPER) != 0};
}

// Code points from 0x110000 up lie outside Unicode and append nothing. As an example, U+20AC takes
// the three-byte branch and becomes E2 82 AC.
void append_utf8(std::string& out, unsigned int cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x110000) {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// The deepest view under a point given relative to `view`; the point becomes relative to it.
ShellView* deepest(ShellView& view, double& x, double& y) {
  const auto& children = view.children();
  // Later children are drawn on top, so search from the back.
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    const ShellView::Frame& f = (*it)->frame();
    // The right and bottom edges are excluded, so a point on the border of two adjoining views
    // belongs to one of them.
    if (x >= f.x && y >= f.y && x < f.x + f.width && y < f.y + f.height) {
      // For a child at (10, 20), the point (15, 25) becomes (5, 5) before the search goes deeper.
      x -= f.x;
      y -= f.y;
      return deepest(**it, x, y);
    }
  }
  return &view;
}

// Compares addresses and never dereferences `wanted`, so it may point to a view that is already
// destroyed.
bool contains(const ShellView& view, const ShellView* wanted) {
  if (&view == wanted) return true;
  for (const auto& child : view.children()) {
    if (contains(*child, wanted)) return true;
  }
  return false;
}

// The view's origin in window points.
std::pair<double, double> origin_in_window(const ShellView& view) {
  double x = 0.0;
  double y = 0.0;
  for (const ShellView* v = &view; v != nullptr; v = v->parent()) {
    x += v->frame().x;
    y += v->frame().y;
  }
  return {x, y};
}

}  // namespace

void ShellWindow::install_input_callbacks() {
  glfwSetKeyCallback(window_, [](GLFWwindow* w, int key, int scancode, int action, int mods) {
    owner(w)->on_key(key, scancode, action, mods);
  });
  glfwSetCharCallback(window_,
                      [](GLFWwindow* w, unsigned int codepoint) { owner(w)->on_char(codepoint); });
  glfwSetCursorPosCallback(window_,
                           [](GLFWwindow* w, double x, double y) { owner(w)->on_cursor(x, y); });
  glfwSetMouseButtonCallback(window_, [](GLFWwindow* w, int button, int action, int mods) {
    owner(w)->on_button(button, action, mods);
  });
  glfwSetScrollCallback(window_,
                        [](GLFWwindow* w, double dx, double dy) { owner(w)->on_scroll(dx, dy); });
  // Entering needs no action here: on_cursor sends MouseEntered when it finds a view other than
  // hover_view_.
  glfwSetCursorEnterCallback(window_, [](GLFWwindow* w, int entered) {
    if (!entered) owner(w)->on_cursor_left();
  });
  glfwSetDropCallback(window_, [](GLFWwindow* w, int count, const char** paths) {
    owner(w)->on_drop(count, paths);
  });
}

// Handlers may remove views at any time, so a stored view pointer is looked up in the tree before
// use. Null counts as not alive.
bool ShellWindow::alive(const ShellView* view) const {
  return view != nullptr && contains(*content_, view);
}

// The view is never null: where no child matches, it is the content view.
ShellWindow::Target ShellWindow::hit(double x, double y) {
  double rx = x;
  double ry = y;
  ShellView* view = deepest(*content_, rx, ry);
  return {view, rx, ry};
}

// GLFW's scroll and drop callbacks carry no modifier bits, so the key states are read directly.
KeyModifiers ShellWindow::held_modifiers() const {
  auto down = [this](int a, int b) {
    return glfwGetKey(window_, a) == GLFW_PRESS || glfwGetKey(window_, b) == GLFW_PRESS;
  };
  return {down(GLFW_KEY_LEFT_SHIFT, GLFW_KEY_RIGHT_SHIFT),
          down(GLFW_KEY_LEFT_CONTROL, GLFW_KEY_RIGHT_CONTROL),
          down(GLFW_KEY_LEFT_ALT, GLFW_KEY_RIGHT_ALT),
          down(GLFW_KEY_LEFT_SUPER, GLFW_KEY_RIGHT_SUPER)};
}

// A press or repeat is held back until its text has arrived, and the next input event or the end
// of the event batch releases it. A release types nothing and goes out at once, after any press
// still waiting.
void ShellWindow::on_key(int key, int scancode, int action, int mods) {
  flush_key();
  KeyInput event;
  event.key = w3c_key(key, scancode);
  event.code = std::string(w3c_code(key));
  event.action = action == GLFW_RELEASE  ? KeyAction::Release
                 : action == GLFW_REPEAT ? KeyAction::Repeat
                                         : KeyAction::Press;
  event.modifiers = modifiers_of(mods);
  if (event.action == KeyAction::Release) {
    deliver_key(event);
  } else {
    pending_key_ = std::move(event);  // its characters follow
  }
}

void ShellWindow::on_char(unsigned int codepoint) {
  // Characters without a press before them (input methods) have no key to go with.
  if (pending_key_) append_utf8(pending_key_->text, codepoint);
}

void ShellWindow::flush_key() {
  if (!pending_key_) return;
  KeyInput event = std::move(*pending_key_);
  // Cleared before delivery, so a handler that leads back into flush_key cannot deliver the press
  // twice.
  pending_key_.reset();
  deliver_key(event);
}

// Any answer but Ignored ends the delivery at the child. Without a live focused view, the last
// child added, which is drawn on top, gets the first chance.
void ShellWindow::deliver_key(const KeyInput& event) {
  ShellView* target = alive(focus_view_) ? focus_view_ : nullptr;
  if (target == nullptr && !content_->children().empty())
    target = content_->children().back().get();
  if (target != nullptr && target != content_.get() &&
      target->send(event) != EventAnswer::Ignored) {
    return;
  }
  content_->send(event);
}

void ShellWindow::on_cursor(double x, double y) {
  flush_key();
  double s = scale();
  pointer_x_ = x / s;
  pointer_y_ = y / s;
  Target target = hit(pointer_x_, pointer_y_);
  if (alive(capture_view_)) {
    auto [ox, oy] = origin_in_window(*capture_view_);
    // During a capture the position may lie outside the view: with its origin at (100, 50), a
    // pointer at (90, 60) gives (-10, 10).
    target = {capture_view_, pointer_x_ - ox, pointer_y_ - oy};
  } else if (target.view != hover_view_) {
    if (alive(hover_view_)) hover_view_->send(MouseLeft{});
    target.view->send(MouseEntered{});
  }
  // Hover stays frozen during a capture, so the first move after it sends the MouseLeft and
  // MouseEntered that are due.
  if (!alive(capture_view_)) hover_view_ = target.view;
  target.view->send(MouseMoved{target.x, target.y});
}

void ShellWindow::on_button(int button, int action, int mods) {
  flush_key();
  bool pressed = action == GLFW_PRESS;
  // Chosen before the capture is cleared below, so the last release still reaches the view that
  // got the first press.
  ShellView* view = alive(capture_view_) ? capture_view_ : hit(pointer_x_, pointer_y_).view;
  if (pressed) {
    // The capture lasts until all buttons are up. Left down, right down, left up, right up counts
    // 1, 2, 1, 0, and the capture ends at 0.
    if (buttons_down_++ == 0) capture_view_ = view;
    // A click on the bare content view leaves the keyboard focus where it was.
    if (view != content_.get()) focus_view_ = view;
  } else if (buttons_down_ > 0 && --buttons_down_ == 0) {
    capture_view_ = nullptr;
  }
  MouseButtonId id = button == GLFW_MOUSE_BUTTON_LEFT     ? MouseButtonId::Left
                     : button == GLFW_MOUSE_BUTTON_RIGHT  ? MouseButtonId::Right
                     : button == GLFW_MOUSE_BUTTON_MIDDLE ? MouseButtonId::Middle
                     : button == GLFW_MOUSE_BUTTON_4      ? MouseButtonId::Back
                     : button == GLFW_MOUSE_BUTTON_5      ? MouseButtonId::Forward
                                                          : MouseButtonId::Other;
  view->send(MouseButton{id, pressed, modifiers_of(mods)});
}

void ShellWindow::on_scroll(double dx, double dy) {
  flush_key();
  // The callback gives no position, so the last one from on_cursor is used.
  hit(pointer_x_, pointer_y_).view->send(MouseWheel{dx, dy, WheelUnit::Lines, held_modifiers()});
}

void ShellWindow::on_cursor_left() {
  flush_key();
  if (alive(hover_view_)) hover_view_->send(MouseLeft{});
  hover_view_ = nullptr;
}

void ShellWindow::on_drop(int count, const char** paths) {
  flush_key();
  // GLFW reports a drag only when it drops: the view under the pointer hears it enter, move and
  // drop at once.
  DragData data;
  // GLFW's path strings last only for the callback, so they are copied into the event data.
  for (int i = 0; i < count; ++i) data.files.emplace_back(paths[i]);
  ShellView* view = hit(pointer_x_, pointer_y_).view;
  KeyModifiers mods = held_modifiers();
  // Drag events keep window points, unlike the view-relative position in MouseMoved.
  double x = pointer_x_;
  double y = pointer_y_;
  view->send(DragEntered{x, y, data, mods});
  // The handler may have removed its own view while answering, so this is checked again before
  // each further event.
  if (!alive(view)) return;
  view->send(DragMoved{x, y, data, mods});
  if (!alive(view)) return;
  view->send(Dropped{x, y, std::move(data), mods});
}

}  // namespace varne
