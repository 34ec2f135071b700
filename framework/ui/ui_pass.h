#pragma once

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/ui/font_id.h"
#include "framework/ui/painter.h"
#include "framework/ui/pass_input.h"
#include "framework/ui/response.h"
#include "framework/ui/text_edit_style.h"
#include "framework/ui/texture_set.h"
#include "framework/ui/ui_context.h"
#include "framework/ui/widget_id.h"

struct ImDrawData;

namespace varne {

// A region of the user interface during a pass: the whole window for the root.
class Ui {
 public:
  Ui(UiContext& context, Rect rect) : context_(context), rect_(rect) {}

  UiContext& context() const { return context_; }
  const Rect& rect() const { return rect_; }
  // Draws into the current ImGui window.
  Painter painter() const;
  // A region over `rect` in the same window and context.
  Ui child(const Rect& rect) const { return Ui(context_, rect); }
  // The size in points of `utf8` laid out on one line (lines at each line break) in `font`,
  // measured with the font that draws it in this pass.
  Point text_size(std::string_view utf8, const FontId& font) const;

  // The picture registered under `name` in this context: the first call keeps a copy of `image`
  // and gives it a handle, later calls give the same handle. Draw it with `Painter::image` and
  // the handle's `texture_id`; the renderer uploads it before it paints and frees it when it goes.
  TextureHandle register_texture(std::string_view name, const RgbaImage& image,
                                 TextureFilter filter) const;

  // Registers `rect` under `id` for this frame and answers how it was used (hit testing reads
  // the previous frame's registrations: a widget is hittable from the frame after its first).
  Response interact(WidgetId id, const Rect& rect, Sense sense) const;
  // A single-line text field over `text`, laid out in this region.
  TextEditResponse text_edit(WidgetId id, std::string& text, const TextEditStyle& style = {}) const;

  // The pointer's position; none when it is outside the view.
  std::optional<Point> hover_pos() const;
  // Whether any pointer button was clicked (pressed and released within 6 points) this frame,
  // and where it was released.
  bool any_click() const;
  std::optional<Point> click_pos() const;
  // Where a pointer button went down this frame, if one did (without a known pointer, none).
  std::optional<Point> press_pos() const;
  // Whether any pointer button is held now.
  bool any_down() const;
  // The wheel's movement this frame in points, 0 once consumed.
  Point scroll_delta() const;
  void consume_scroll() const;
  // Pressed (or repeated) this frame; read, not consumed.
  bool key_pressed(UiKey key) const;
  // Released this frame.
  bool key_released(UiKey key) const;
  // Characters typed this frame, in order.
  std::string typed_text() const;
  // Whether a toolkit text field wants the keyboard.
  bool wants_text_input() const;
  Modifiers modifiers() const;
  const std::vector<HoveredFile>& hovered_files() const;
  const std::vector<std::shared_ptr<const PathDrop>>& dropped_files() const;
  // Whether the editor's window has the keyboard focus.
  bool window_focused() const;
  // Asks for a pointer shape for this frame (recorded only).
  void set_cursor_icon(CursorIcon icon) const;

 private:
  UiContext& context_;
  Rect rect_;
};

// What one pass produced. The draw data belongs to the context and stays valid until its next
// pass.
struct PassOutput {
  ImDrawData* draw_data = nullptr;
  float pixels_per_point = 1.0f;
  // When the user interface asked to be drawn again; none when it did not.
  std::optional<std::chrono::nanoseconds> redraw_delay;
  // What the body threw, if anything; the pass still ended and rendered.
  std::exception_ptr failure;
};

// One toolkit pass: builds the fonts if needed, feeds the input, runs `body` inside a root region
// covering the whole screen area, then ends and renders. Whatever the body leaves open or pushed
// (returned or thrown) is closed and popped again, so ImGui never sees a mismatched stack.
PassOutput run_pass(UiContext& context, PassInput input, const std::function<void(Ui&)>& body);

}  // namespace varne
