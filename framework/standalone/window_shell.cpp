/*
 * Translates between editor sizes and window sizes, which differ by the height of the menu strip.
 * The free functions take editor sizes and add the strip before calling the `WindowShell`, or
 * subtract it when reading back, while `ShellWindowControl` passes whole-window sizes straight to
 * the real window. The functions that act on a window or view accept null and then do nothing or
 * report no result.
 */
#include "framework/standalone/window_shell.h"

#include <algorithm>
#include <cmath>

#include "framework/standalone/editor_area.h"
#include "framework/ui/gui/shell_view.h"
#include "framework/ui/gui/shell_window.h"

namespace dobrix::varne_standalone::windowed {
namespace {

// Saturates where the unsigned sum would wrap round, so a maximum of 0xFFFFFFFF, taken as
// unlimited, stays that large and does not turn into a tiny height.
std::uint32_t plus_strip(std::uint32_t height) {
  return height > 0xFFFFFFFFu - kStripHeight ? 0xFFFFFFFFu : height + kStripHeight;
}

}  // namespace

void ShellWindowControl::set_resizable(bool resizable) { window_.set_resizable(resizable); }

void ShellWindowControl::set_content_limits(Size min, Size max) {
  window_.set_content_limits(min.first, min.second, max.first, max.second, std::nullopt);
}

void ShellWindowControl::pin_content_size(Size size) {
  window_.pin_content_size(size.first, size.second);
}

void ShellWindowControl::resize_content(Size size) {
  window_.resize_content(size.first, size.second);
}

std::optional<Size> ShellWindowControl::content_logical_size() const {
  return window_.content_logical_size();
}

void make_resizable(WindowShell* window) {
  if (window != nullptr) window->set_resizable(true);
}

void disable_zoom(WindowShell*) {}

void install_content_limits(WindowShell* window, Size min, Size max) {
  if (window == nullptr) return;
  // The minimum is raised to 1 by 1 before the strip is added, so at least one row of editor
  // remains below it.
  window->set_content_limits({std::max(min.first, 1u), plus_strip(std::max(min.second, 1u))},
                             {max.first, plus_strip(max.second)});
}

void pin_content_size(WindowShell* window, Size size) {
  if (window != nullptr) window->pin_content_size({size.first, plus_strip(size.second)});
}

bool view_in_window(const varne::ShellView* view) { return view != nullptr && view->in_window(); }

std::optional<Size> content_logical_size(const WindowShell* window) {
  if (window == nullptr) return std::nullopt;
  std::optional<Size> whole = window->content_logical_size();
  // A window no taller than its strip has no room for an editor; returning early also keeps the
  // subtraction below from wrapping.
  if (!whole || whole->first == 0 || whole->second <= kStripHeight) return std::nullopt;
  return Size{whole->first, whole->second - kStripHeight};
}

// Moves only the first child; others keep their frames.
void layout_child_centered(varne::ShellView* view, Size child, Size content) {
  if (view == nullptr || view->children().empty()) return;
  varne::ShellView& first = *view->children().front();
  auto offset = [](std::uint32_t outer, std::uint32_t inner) {
    // Subtracts as doubles because unsigned values would wrap when the child is larger. 800 around
    // 600 gives 100; 600 around 800 gives 0, so the child starts at the edge.
    return std::max((static_cast<double>(outer) - static_cast<double>(inner)) / 2.0, 0.0);
  };
  varne::ShellView::Frame frame{
      offset(content.first, child.first), offset(content.second, child.second),
      static_cast<double>(child.first), static_cast<double>(child.second)};
  // Skips the call when nothing changed, so repeated layouts cost no extra frame updates.
  if (frame != first.frame()) first.set_frame(frame);
}

void install_subview_centering(varne::ShellView* view) {
  if (view == nullptr) return;
  // A view with another kind of handler, or none, is left alone.
  if (auto* area = dynamic_cast<EditorArea*>(view->handler())) area->center_children = true;
}

void resize_outer_window(WindowShell* window, std::uint32_t width, std::uint32_t height) {
  if (window != nullptr) window->resize_content({width, plus_strip(height)});
}

}  // namespace dobrix::varne_standalone::windowed
