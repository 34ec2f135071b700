/*
 * Keeps a tree of views and passes events and frame ticks to their handlers. A view owns its
 * handler and children, while the host pointer is borrowed and spreads down a subtree through
 * attach when a child is added. Changes to geometry, content or the child list mark the host
 * damaged, if there is one. Without a host a view still works, at scale 1.0 and with no GL
 * context.
 */
#include "framework/ui/gui/shell_view.h"

#include <algorithm>
#include <cmath>

namespace varne {

// The negated comparison also catches NaN, so zero, negative and NaN products all become 1. For
// example, 101 points at scale 1.5 give 151.5, which rounds to 152.
std::uint32_t to_physical(double logical, double scale) {
  double pixels = std::round(logical * scale);
  if (!(pixels >= 1.0)) return 1;
  return pixels >= 4294967295.0 ? 4294967295u : static_cast<std::uint32_t>(pixels);
}

ShellView::~ShellView() {
  // Children and the handler may own GL objects of the window's context.
  make_current();
  children_.clear();
  handler_.reset();
}

double ShellView::scale() const { return window_ != nullptr ? window_->scale() : 1.0; }

void ShellView::set_frame(const Frame& frame) {
  bool resized = frame.width != frame_.width || frame.height != frame_.height;
  frame_ = frame;
  if (window_ != nullptr) window_->mark_damaged();
  // A move alone needs a new composite but no Resized.
  if (!resized) return;
  double s = scale();
  send(Resized{frame.width, frame.height, to_physical(frame.width, s), to_physical(frame.height, s),
               s});
}

EventAnswer ShellView::send(const ShellEvent& event) {
  return handler_ ? handler_->on_event(*this, event) : EventAnswer::Ignored;
}

ShellView& ShellView::add_child(std::unique_ptr<ShellView> child) {
  child->parent_ = this;
  child->attach(window_);
  children_.push_back(std::move(child));
  if (window_ != nullptr) window_->mark_damaged();
  return *children_.back();
}

void ShellView::remove_child(ShellView* child) {
  auto it = std::find_if(children_.begin(), children_.end(),
                         [child](const auto& c) { return c.get() == child; });
  if (it == children_.end()) return;
  // The child leaves the list before it is destroyed, so code run by its handler's destructor
  // finds children_ already without it.
  std::unique_ptr<ShellView> gone = std::move(*it);
  children_.erase(it);
  gone.reset();
  if (window_ != nullptr) window_->mark_damaged();
}

void ShellView::run_frame() {
  if (handler_) handler_->on_frame(*this);
  // A handler may open or close children while they run: walk a snapshot, skipping the closed.
  std::vector<ShellView*> children;
  for (const auto& child : children_) children.push_back(child.get());
  // A closed child's pointer is compared but not dereferenced. A child added during this frame
  // gets its first call in the next one.
  for (ShellView* child : children) {
    bool still_open = false;
    for (const auto& c : children_) still_open |= c.get() == child;
    if (still_open && child->handler() != nullptr) child->handler()->on_frame(*child);
  }
}

bool ShellView::make_current() const {
  if (window_ == nullptr) return false;
  window_->make_current();
  return true;
}

void ShellView::present(std::uint32_t framebuffer, std::uint32_t width, std::uint32_t height) {
  framebuffer_ = framebuffer;
  presented_width_ = width;
  presented_height_ = height;
  if (window_ != nullptr) window_->mark_damaged();
}

void ShellView::attach(ShellHost* window) {
  window_ = window;
  for (auto& child : children_) child->attach(window);
}

}  // namespace varne

namespace varne {

void ShellHost::attach(ShellView& view, ShellHost* host) { view.attach(host); }

}  // namespace varne
