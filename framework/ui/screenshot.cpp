#include "framework/ui/screenshot.h"

#include <cmath>
#include <stdexcept>

#include "framework/ui/context_scope.h"
#include "framework/ui/editor_fonts.h"
#include "framework/ui/editor_ui.h"
#include "framework/ui/gui/gl.h"
#include "framework/ui/gui/glfw_init.h"
#include "framework/ui/offscreen_gl.h"
#include "framework/ui/ui_context.h"
#include "framework/ui/ui_failure.h"
#include "framework/ui/ui_renderer.h"

namespace varne {
namespace {

// The whole part of scale × logical in f32, limited to 0 … 4294967295.
std::uint32_t device_side(float scale, std::uint32_t logical) {
  float pixels = std::trunc(scale * static_cast<float>(logical));
  if (!(pixels > 0.0f)) return 0;
  return pixels >= 4294967295.0f ? 4294967295u : static_cast<std::uint32_t>(pixels);
}

// The EGL context replaces whatever GL context the calling thread had; a shell window's GLFW
// context is made current again afterwards, as GLFW still believes it is.
class RestoreGlfwContext {
 public:
  RestoreGlfwContext() : window_(glfw_started() ? glfwGetCurrentContext() : nullptr) {}
  ~RestoreGlfwContext() {
    if (window_ != nullptr) glfwMakeContextCurrent(window_);
  }
  RestoreGlfwContext(const RestoreGlfwContext&) = delete;
  RestoreGlfwContext& operator=(const RestoreGlfwContext&) = delete;

 private:
  GLFWwindow* window_;
};

}  // namespace

std::optional<EditorScreenshot> render_with_state(const PluginContext& context, std::uint32_t width,
                                                  std::uint32_t height,
                                                  std::optional<std::string_view> font, float scale,
                                                  const std::optional<Visuals>& visuals,
                                                  HostedUi& ui) {
  RestoreGlfwContext restore;
  // The whole call holds the process-wide toolkit lock: ImGui's current context is global.
  ContextScope guard(nullptr);
  std::unique_ptr<OffscreenGl> gl = OffscreenGl::create(nullptr);
  if (!gl) return std::nullopt;

  std::uint32_t pw = device_side(scale, width);
  std::uint32_t ph = device_side(scale, height);
  GLint max_texture = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_texture);
  if (pw == 0 || ph == 0 || pw > static_cast<std::uint32_t>(max_texture) ||
      ph > static_cast<std::uint32_t>(max_texture)) {
    return std::nullopt;
  }

  auto toolkit = std::shared_ptr<UiContext>(new_ui_context());
  apply_visuals(*toolkit, visuals.value_or(dark()));
  apply_editor_font(*toolkit, font);

  std::exception_ptr failure;
  auto pass = [&](double time) {
    PassInput input;
    input.width = static_cast<float>(width);
    input.height = static_cast<float>(height);
    input.time = time;
    input.pixels_per_point = scale;
    return run_pass(*toolkit, std::move(input), [&](Ui& root) {
      std::exception_ptr caught =
          catch_ui_panic(ui, [&](HostedUi& hosted) { hosted.ui(root, context); });
      if (!failure) failure = caught;
    });
  };
  PassOutput output = pass(0.0);
  // The atlas bakes the sizes and glyphs a pass asks for (and fonts a pass installs) before the
  // next one: the picture is the pass after them, a second's fake time later.
  for (int again = 1; again <= 2 && !failure && toolkit->fonts_pending(); ++again) {
    output = pass(again);
  }
  if (failure) std::rethrow_exception(failure);

  auto lost = std::make_shared<std::atomic<bool>>(false);
  std::optional<UiRenderer> renderer = UiRenderer::from_window(nullptr, toolkit, pw, ph, lost);
  if (!renderer || renderer->size() != std::pair{pw, ph}) return std::nullopt;
  renderer->set_clear_color({0.12f, 0.12f, 0.14f, 1.0f});
  renderer->render(output);
  while (glGetError() != GL_NO_ERROR) {
  }
  EditorScreenshot shot{renderer->read_pixels(), pw, ph};
  if (glGetError() != GL_NO_ERROR) throw std::runtime_error("buffer map failed");
  return shot;
}

}  // namespace varne
