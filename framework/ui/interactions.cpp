/*
 * Turns each frame's input into clicks, drags, hover and focus for widgets. begin_frame must run
 * first: it moves the last frame's rectangles aside for hit testing and works out this frame's
 * results from the input. Each widget then calls interact, which registers its rectangle for the
 * next frame and picks out the results that carry its id. A press lives across frames in press_,
 * while the click and drag results last for one frame.
 */
#include "framework/ui/interactions.h"

#include <algorithm>
#include <cmath>

namespace varne {
namespace {

float distance(Point a, Point b) { return std::hypot(a.x - b.x, a.y - b.y); }

}  // namespace

const Interactions::Registration* Interactions::top_registration(Point p) const {
  // Searched backwards, so of two overlapping rectangles the one registered later wins.
  for (auto it = previous_.rbegin(); it != previous_.rend(); ++it) {
    if (it->rect.contains(p)) return &*it;
  }
  return nullptr;
}

std::optional<WidgetId> Interactions::top_at(Point p) const {
  const Registration* top = top_registration(p);
  if (top == nullptr) return std::nullopt;
  return top->id;
}

void Interactions::move_focus(bool backwards) {
  std::vector<WidgetId> order;
  // Focus moves in the order in which the widgets were registered last frame.
  for (const Registration& r : previous_) {
    if (r.sense.focusable) order.push_back(r.id);
  }
  if (order.empty()) return;
  auto at = focus_ ? std::find(order.begin(), order.end(), *focus_) : order.end();
  std::size_t n = order.size();
  std::size_t next = 0;
  // Without a focused widget in the list, forward starts at the first and backward at the last.
  if (at == order.end()) {
    next = backwards ? n - 1 : 0;
  } else {
    auto i = static_cast<std::size_t>(at - order.begin());
    // Both directions wrap round. With n = 3, going back from 0 gives (0 + 3 - 1) % 3 = 2; adding
    // n first keeps the unsigned value from going below zero.
    next = backwards ? (i + n - 1) % n : (i + 1) % n;
  }
  focus_ = order[next];
}

void Interactions::begin_frame(const FrameInput& input) {
  // This must come before any hit test below, as they all read previous_.
  previous_ = std::move(current_);
  current_.clear();
  any_click_.reset();
  press_at_.reset();
  clicked_.reset();
  clicked_pos_.reset();
  clicked_button_ = 0;
  double_click_ = false;
  drag_started_.reset();
  dragged_.reset();
  drag_stopped_.reset();
  cursor_ = CursorIcon::Default;
  keys_ = input.keys;
  scroll_ = input.scroll;
  modifiers_ = input.modifiers;
  // Needs the old pointer_, so it comes before the assignment below. It is zero in a frame where
  // the pointer enters or leaves.
  delta_ = pointer_ && input.pointer
               ? Point{input.pointer->x - pointer_->x, input.pointer->y - pointer_->y}
               : Point{};
  pointer_ = input.pointer;
  any_down_ = std::any_of(input.down.begin(), input.down.end(), [](bool d) { return d; });
  for (std::size_t b = 0; b < input.pressed.size() && !press_at_; ++b) {
    if (input.pressed[b]) press_at_ = input.press_pos[b] ? input.press_pos[b] : pointer_;
  }

  // A focused widget that was not drawn last frame is gone.
  if (focus_ && std::none_of(previous_.begin(), previous_.end(),
                             [&](const Registration& r) { return r.id == *focus_; })) {
    focus_.reset();
  }

  // A press captures: the widget under it keeps the pointer until the release.
  for (int b = 0; b < 5 && !press_; ++b) {
    auto slot = static_cast<std::size_t>(b);
    std::optional<Point> at = input.press_pos[slot] ? input.press_pos[slot] : pointer_;
    // A press without any known position is skipped, since it could not be hit-tested.
    if (!input.pressed[slot] || !at) continue;
    Press press;
    press.button = b;
    press.origin = *at;
    const Registration* top = top_registration(*at);
    // A widget that senses neither clicks nor drags leaves the press without an owner; the search
    // does not go on to what lies beneath it.
    if (top != nullptr && (top->sense.click || top->sense.drag)) {
      press.owner = top->id;
      press.sense = top->sense;
    }
    // A primary press anywhere else clears the focus; other buttons leave it alone.
    if (b == 0) focus_ = press.owner && press.sense.focusable ? press.owner : std::nullopt;
    press_ = press;
  }

  if (press_) {
    // Once set, this lasts until the release, so moving back to the origin does not make the press
    // a click again. A distance of exactly 6 points still counts as a click.
    if (pointer_ && distance(*pointer_, press_->origin) > kClickSlop) press_->beyond_slop = true;
    if (press_->beyond_slop && press_->owner && press_->sense.drag && !press_->dragging) {
      press_->dragging = true;
      drag_started_ = press_->owner;
    }
    if (press_->dragging) dragged_ = press_->owner;
    // Handled after the press above, so a press and release within one frame still make a click.
    if (input.released[static_cast<std::size_t>(press_->button)]) {
      if (press_->dragging) drag_stopped_ = press_->owner;
      if (!press_->beyond_slop) {
        Point at = pointer_.value_or(press_->origin);
        any_click_ = Click{press_->button, at};
        if (press_->owner && press_->sense.click) {
          clicked_ = press_->owner;
          clicked_button_ = press_->button;
          clicked_pos_ = at;
        }
        if (press_->button == 0) {
          // The second click of a pair ends the pair, so a third starts a new one.
          if (last_click_ && input.time - last_click_->time <= kDoubleClickSeconds &&
              distance(at, last_click_->pos) <= kClickSlop) {
            // The pair is judged by time and place, not by widget: releases 0.2 s and 4 points
            // apart count, 0.4 s apart do not.
            double_click_ = true;
            last_click_.reset();
          } else {
            last_click_ = LastClick{input.time, at};
          }
        }
      }
      press_.reset();
    }
  }

  if (!input.text_active) {
    for (const KeyEvent& key : keys_) {
      if (key.key == UiKey::Tab) {
        move_focus(key.modifiers.shift);
      } else if ((key.key == UiKey::Enter || key.key == UiKey::Space) && focus_ && !clicked_) {
        clicked_ = focus_;
        clicked_button_ = 0;
        // No position marks the click as one from the keyboard.
        clicked_pos_.reset();
      }
    }
  }
}

Response Interactions::interact(WidgetId id, const Rect& rect, Sense sense) {
  current_.push_back({id, rect, sense});
  Response r;
  r.rect = rect;
  bool captured_here = press_ && press_->owner == id;
  // A press that landed on nothing has no owner, which differs from every id, so no widget is
  // hovered while it is held.
  bool captured_elsewhere = press_ && press_->owner != id;
  if (pointer_ && !captured_elsewhere) {
    const Registration* top = top_registration(*pointer_);
    r.hovered = top != nullptr && top->id == id;
  }
  if (clicked_ == id && sense.click) {
    r.clicked_by[static_cast<std::size_t>(clicked_button_)] = true;
    // Requiring a position keeps a keyboard click from counting as double when the pointer
    // double-clicked elsewhere in the same frame.
    r.double_clicked = clicked_button_ == 0 && double_click_ && clicked_pos_.has_value();
  }
  if (sense.drag) {
    r.drag_started = drag_started_ == id;
    r.dragged = dragged_ == id;
    r.drag_stopped = drag_stopped_ == id;
  }
  r.has_focus = focus_ == id;
  // On the release frame press_ is already empty, so the drag results have to be checked as well.
  if (captured_here || r.dragged || r.drag_stopped) {
    r.interact_pos = pointer_;
  } else if (clicked_ == id) {
    r.interact_pos = clicked_pos_;
  }
  r.delta = delta_;
  return r;
}

bool Interactions::key_pressed(UiKey key) const {
  return std::any_of(keys_.begin(), keys_.end(), [&](const KeyEvent& k) { return k.key == key; });
}

}  // namespace varne
