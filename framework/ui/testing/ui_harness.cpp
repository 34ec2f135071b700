/*
 * Stands in for a window in tests by collecting input and feeding it to toolkit passes. Input
 * calls only append to queues; frame moves those queues into one PassInput, stamps it with the
 * fake time and runs the body. The output is kept, so that snapshot_png can paint it later without
 * running the body again.
 */
#include "framework/ui/testing/ui_harness.h"

#include <optional>
#include <utility>

#include "framework/ui/context_scope.h"
#include "framework/ui/offscreen_gl.h"
#include "framework/ui/png_file.h"
#include "framework/ui/ui_renderer.h"
#include "framework/ui/ui_window_handler.h"

namespace varne::testing {

UiHarness::UiHarness(float width, float height, float pixels_per_point)
    : context_(new_ui_context()),
      width_(width),
      height_(height),
      pixels_per_point_(pixels_per_point) {
  context_->set_paint_recording(true);
}

void UiHarness::move(float x, float y) { events_.push_back(PointerMoved{x, y}); }

void UiHarness::press(float x, float y, int button) {
  // The move goes first, so the pointer is already at the position when the button changes.
  events_.push_back(PointerMoved{x, y});
  events_.push_back(PointerButton{x, y, button, true, modifiers});
}

void UiHarness::release(float x, float y, int button) {
  events_.push_back(PointerMoved{x, y});
  events_.push_back(PointerButton{x, y, button, false, modifiers});
}

void UiHarness::click(float x, float y, int button) {
  press(x, y, button);
  release(x, y, button);
}

void UiHarness::double_click(float x, float y) {
  click(x, y);
  click(x, y);
}

void UiHarness::wheel_lines(float lines) {
  events_.push_back(Wheel{0.0f, lines * 20.0f, modifiers});
}

void UiHarness::key(UiKey key) {
  events_.push_back(KeyEvent{key, true, false, modifiers});
  events_.push_back(KeyEvent{key, false, false, modifiers});
}

void UiHarness::key_down(UiKey key) { events_.push_back(KeyEvent{key, true, false, modifiers}); }

void UiHarness::key_up(UiKey key) { events_.push_back(KeyEvent{key, false, false, modifiers}); }

void UiHarness::hold(Modifiers held) {
  // Stored as well as queued, so later key, button and wheel events carry the same modifiers.
  modifiers = held;
  events_.push_back(ModifiersEvent{held});
}

void UiHarness::set_window_focus(bool focused) {
  // Only the change from focused to unfocused queues an event; repeating the same state queues
  // nothing.
  if (window_focused_ && !focused) events_.emplace_back(std::in_place_type<FocusLost>);
  window_focused_ = focused;
}

void UiHarness::keys_together(std::initializer_list<UiKey> keys) {
  for (UiKey k : keys) events_.push_back(KeyEvent{k, true, false, modifiers});
  for (UiKey k : keys) events_.push_back(KeyEvent{k, false, false, modifiers});
}

void UiHarness::text(std::string_view utf8) {
  std::size_t i = 0;
  while (i < utf8.size()) {
    auto lead = static_cast<unsigned char>(utf8[i]);
    // The lead byte gives the UTF-8 length: 0xC3 in "é" means 2 bytes. Should the text end inside
    // a character, substr returns what is left and the loop still ends.
    std::size_t n = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    events_.push_back(TextInput{std::string(utf8.substr(i, n))});
    i += n;
  }
}

// Replaces the list and lasts for one frame; a longer hover needs a call before each frame.
void UiHarness::hover_files(std::vector<HoveredFile> files) { hovered_ = std::move(files); }

void UiHarness::drop_files(const std::vector<std::filesystem::path>& paths) {
  dropped_ = UiWindowHandler::file_drop(paths);
}

const PassOutput& UiHarness::frame(const std::function<void(Ui&)>& body) {
  PassInput input;
  input.events = std::exchange(events_, {});
  input.width = width_;
  input.height = height_;
  input.time = time_;
  input.pixels_per_point = pixels_per_point_;
  input.window_focused = window_focused_;
  input.hovered_files = std::exchange(hovered_, {});
  input.dropped_files = std::exchange(dropped_, {});
  // Moved on after the input took its time: the first frame runs at 0, the second at 0.016. The
  // clock advances even when the body fails.
  time_ += kFrameSeconds;
  output_ = run_pass(*context_, std::move(input), body);
  // The output is stored before the throw, so last_output shows the failed pass.
  if (output_.failure) std::rethrow_exception(output_.failure);
  return output_;
}

CursorIcon UiHarness::cursor_icon() const { return context_->interactions().cursor_icon(); }

bool UiHarness::snapshot_png(const std::filesystem::path& path) {
  // The toolkit lock for the whole paint, as the renderer's backend lives in the context.
  ContextScope guard(nullptr);
  // Declared before the renderer, hence destroyed after it, so the GL context outlives the
  // renderer.
  std::unique_ptr<OffscreenGl> gl = OffscreenGl::create(nullptr);
  if (!gl || output_.draw_data == nullptr) return false;
  // Truncated to whole pixels: 333 points at 1.5 give 499.
  auto pw = static_cast<std::uint32_t>(width_ * pixels_per_point_);
  auto ph = static_cast<std::uint32_t>(height_ * pixels_per_point_);
  auto lost = std::make_shared<std::atomic<bool>>(false);
  std::optional<UiRenderer> renderer = UiRenderer::from_window(nullptr, context_, pw, ph, lost);
  if (!renderer) return false;
  renderer->set_clear_color({0.12f, 0.12f, 0.14f, 1.0f});
  renderer->render(output_);
  return write_png(path, renderer->read_pixels(), pw, ph);
}

}  // namespace varne::testing
