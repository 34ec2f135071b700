#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "framework/ui/ui_pass.h"

namespace varne {

class ShellView;
class UiContext;

// What an editor window paints its passes with: the OpenGL renderer, or a test's stand-in.
class FrameRenderer {
 public:
  virtual ~FrameRenderer() = default;
  // Paints the pass; true when a frame was presented.
  virtual bool render(const PassOutput& output) = 0;
  // A zero side changes nothing.
  virtual void resize(std::uint32_t width, std::uint32_t height) = 0;
  // How long the last frame waited for a drawing surface; OpenGL never waits for one.
  virtual std::chrono::nanoseconds last_acquire() const { return std::chrono::nanoseconds(0); }
};

// Paints toolkit passes with ImGui's OpenGL 3.3 backend into a framebuffer object of its own,
// which it presents to its shell view (or keeps, off screen). The backend keeps its state in the
// toolkit context, so a renderer belongs to one context and shuts the backend down before that
// context goes. GL work happens with the view's window context (or, without a view, the
// context current on the calling thread).
class UiRenderer final : public FrameRenderer {
 public:
  // A renderer of `width` × `height` device pixels; none for a zero side or when OpenGL cannot
  // be set up (printed as "OpenGL editor failed to start: …").
  static std::optional<UiRenderer> from_window(ShellView* view, std::shared_ptr<UiContext> context,
                                               std::uint32_t width, std::uint32_t height,
                                               std::shared_ptr<std::atomic<bool>> lost);

  UiRenderer(UiRenderer&&) noexcept;
  UiRenderer& operator=(UiRenderer&&) noexcept;
  ~UiRenderer() override;

  // Clears to the clear colour, paints the pass and presents it; true when a frame was presented.
  bool render(const PassOutput& output) override;
  // A zero side changes nothing; each side is limited to the largest texture side.
  void resize(std::uint32_t width, std::uint32_t height) override;
  // Opaque black unless set (linear RGBA).
  void set_clear_color(std::array<float, 4> rgba);

  std::pair<std::uint32_t, std::uint32_t> size() const;
  std::uint32_t max_side() const;
  // Set when the device is lost; OpenGL never sets it, the flag is kept for the window handler.
  const std::shared_ptr<std::atomic<bool>>& lost_flag() const;
  // The framebuffer as RGBA bytes, top row first.
  std::vector<std::uint8_t> read_pixels() const;

 private:
  struct State;
  explicit UiRenderer(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

// Makes the renderer of an editor window; none when it cannot be made.
using RendererFactory = std::function<std::unique_ptr<FrameRenderer>(
    ShellView* view, std::shared_ptr<UiContext> context, std::uint32_t width, std::uint32_t height,
    std::shared_ptr<std::atomic<bool>> lost)>;

// The OpenGL renderer (`UiRenderer::from_window`).
RendererFactory gl_renderer_factory();

}  // namespace varne
