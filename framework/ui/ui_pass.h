#pragma once

#include <chrono>
#include <exception>
#include <functional>
#include <optional>

#include "framework/ui/painter.h"
#include "framework/ui/pass_input.h"
#include "framework/ui/ui_context.h"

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
