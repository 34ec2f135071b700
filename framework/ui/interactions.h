#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "framework/ui/cursor_icon.h"
#include "framework/ui/painter.h"
#include "framework/ui/pass_input.h"
#include "framework/ui/response.h"
#include "framework/ui/widget_id.h"

namespace varne {

// What one frame brings to the interaction state, taken from the pass's input.
struct FrameInput {
  double time = 0.0;
  std::optional<Point> pointer;
  std::array<bool, 5> pressed{};
  std::array<std::optional<Point>, 5> press_pos{};  // where each press happened
  std::array<bool, 5> released{};
  std::array<bool, 5> down{};  // held at the end of the frame's events
  std::vector<KeyEvent> keys;  // presses and repeats, in order
  Point scroll;                // points
  Modifiers modifiers;
  // A toolkit text field holds the keyboard: Tab, Enter and Space are its own.
  bool text_active = false;
};

// The state of interactive rectangles across frames. Hit testing reads the previous frame's
// registrations, since a rectangle is only known once its frame has drawn it: the last one
// registered under the pointer (edges included) wins, and a press captures the pointer for the
// widget it landed on until the release.
class Interactions {
 public:
  static constexpr float kClickSlop = 6.0f;  // points
  static constexpr double kDoubleClickSeconds = 0.3;

  void begin_frame(const FrameInput& input);
  Response interact(WidgetId id, const Rect& rect, Sense sense);

  // The id of the registration of the previous frame on top at `p`.
  std::optional<WidgetId> top_at(Point p) const;

  std::optional<Point> hover_pos() const { return pointer_; }
  // A pointer click this frame, with its button and place.
  struct Click {
    int button = 0;
    Point pos;
  };
  const std::optional<Click>& any_click() const { return any_click_; }
  // Where a pointer button went down this frame (the first button in order), if one did.
  const std::optional<Point>& press_pos() const { return press_at_; }
  // Whether any pointer button is held.
  bool any_down() const { return any_down_; }
  Point scroll_delta() const { return scroll_; }
  void consume_scroll() { scroll_ = {}; }
  bool key_pressed(UiKey key) const;
  const Modifiers& modifiers() const { return modifiers_; }
  std::optional<WidgetId> focus() const { return focus_; }
  void set_focus(std::optional<WidgetId> id) { focus_ = id; }

  void set_cursor_icon(CursorIcon icon) { cursor_ = icon; }
  CursorIcon cursor_icon() const { return cursor_; }

 private:
  struct Registration {
    WidgetId id;
    Rect rect;
    Sense sense;
  };
  struct Press {
    int button = 0;
    Point origin;
    std::optional<WidgetId> owner;  // none: it landed on nothing that senses it
    Sense sense;
    bool beyond_slop = false;
    bool dragging = false;
  };
  struct LastClick {
    double time = 0.0;
    Point pos;
  };

  const Registration* top_registration(Point p) const;
  void move_focus(bool backwards);

  std::vector<Registration> previous_;
  std::vector<Registration> current_;
  std::optional<Press> press_;
  std::optional<LastClick> last_click_;
  std::optional<WidgetId> focus_;
  std::optional<Point> pointer_;
  Point delta_;
  std::vector<KeyEvent> keys_;
  Point scroll_;
  Modifiers modifiers_;
  CursorIcon cursor_ = CursorIcon::Default;
  // This frame's results.
  std::optional<Click> any_click_;
  std::optional<Point> press_at_;
  bool any_down_ = false;
  std::optional<WidgetId> clicked_;
  int clicked_button_ = 0;
  std::optional<Point> clicked_pos_;
  bool double_click_ = false;
  std::optional<WidgetId> drag_started_;
  std::optional<WidgetId> dragged_;
  std::optional<WidgetId> drag_stopped_;
};

}  // namespace varne
