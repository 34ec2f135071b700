/*
 * Paints a finished toolkit pass with OpenGL into an offscreen framebuffer and hands it to the
 * view, if there is one. The GL objects and the size live in one State, which from_window fills
 * step by step and whose destructor undoes however much was made. Each render first brings the
 * font atlas and the pictures up to date, then rewrites the texture ids in the draw data to this
 * renderer's GL names, and only then draws. Work on GL needs the view's context current, and calls
 * into the ImGui backend also need the toolkit context in scope.
 */
#include "framework/ui/ui_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>

#include "backends/imgui_impl_opengl3.h"
#include "framework/ui/context_scope.h"
#include "framework/ui/gui/gl.h"
#include "framework/ui/gui/shell_view.h"
#include "framework/ui/texture_set.h"
#include "framework/ui/ui_context.h"
#include "imgui.h"

namespace varne {

// Held by pointer, so moving a UiRenderer passes the GL objects on without freeing them. A
// moved-from renderer has no State, and its methods must not be called.
struct UiRenderer::State {
  ShellView* view = nullptr;
  // Shared so that the toolkit context outlives the backend data kept in it: the destructor's body
  // still uses it, and members go only after that body.
  std::shared_ptr<UiContext> context;
  std::shared_ptr<std::atomic<bool>> lost;
  GLuint framebuffer = 0;
  GLuint colour = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t max_side = 0;
  bool backend = false;
  // Empty until the first render, so that the atlas is uploaded then.
  std::optional<std::uint64_t> uploaded_fonts;
  // The context's pictures uploaded so far, by handle.
  std::map<std::uint64_t, GLuint> textures;
  std::array<float, 4> clear{0.0f, 0.0f, 0.0f, 1.0f};

  void make_current() const {
    if (view != nullptr) view->make_current();
  }

  // Gives the colour buffer new storage at the current size. The buffer keeps its name, so its
  // framebuffer attachment holds, but its pixels are undefined until the next render.
  void allocate() {
    glBindRenderbuffer(GL_RENDERBUFFER, colour);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, static_cast<GLsizei>(width),
                          static_cast<GLsizei>(height));
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
  }

  ~State() {
    // A setup that failed before it made any GL object may have no current context, so no GL call
    // is made then.
    if (framebuffer == 0 && !backend) return;
    make_current();
    if (backend) {
      // Shutdown finds the backend's data through the current ImGui context, so this one must be
      // in scope.
      ContextScope scope(context->imgui());
      ImGui_ImplOpenGL3_Shutdown();
    }
    for (const auto& [handle, name] : textures) glDeleteTextures(1, &name);
    if (framebuffer != 0) glDeleteFramebuffers(1, &framebuffer);
    if (colour != 0) glDeleteRenderbuffers(1, &colour);
  }
};

namespace {

// A new font texture gets a new name, but the pass's draw commands still carry the old one.
void retarget_textures(ImDrawData* data, ImTextureID from, ImTextureID to) {
  if (from == to) return;
  for (int i = 0; i < data->CmdListsCount; ++i) {
    for (ImDrawCmd& command : data->CmdLists[i]->CmdBuffer) {
      if (command.TextureId == from) command.TextureId = to;
    }
  }
}

// One picture as a texture. A malformed one becomes a transparent pixel: every handle a pass drew
// with must name a texture of ours.
GLuint upload(const RgbaImage& image, TextureFilter filter) {
  static constexpr std::uint8_t kClear[4] = {0, 0, 0, 0};
  const bool ok = image.well_formed();
  GLint bound = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  GLint alignment = 4;
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  const GLint sampling = filter == TextureFilter::Linear ? GL_LINEAR : GL_NEAREST;
  // GL's default minifying filter reads mipmaps; with only level 0 uploaded, the texture would be
  // incomplete and would not show the picture.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, sampling);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, sampling);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // Reads rows without padding. Under an alignment of 8, a row of 3 pixels, 12 bytes, would be
  // read as 16.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, ok ? static_cast<GLsizei>(image.width) : 1,
               ok ? static_cast<GLsizei>(image.height) : 1, 0, GL_RGBA, GL_UNSIGNED_BYTE,
               ok ? image.pixels.data() : kClear);
  glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
  return name;
}

// Draw commands carry the context's picture handles; they are given this renderer's textures.
void retarget_pictures(ImDrawData* data, const TextureSet& set,
                       const std::map<std::uint64_t, GLuint>& textures) {
  for (int i = 0; i < data->CmdListsCount; ++i) {
    for (ImDrawCmd& command : data->CmdLists[i]->CmdBuffer) {
      // Commands with other ids, such as the font atlas, match no picture and keep theirs.
      const std::optional<std::size_t> index = set.index_of(command.TextureId);
      if (!index) continue;
      // render uploads each registered picture before it calls this, so the lookup finds the
      // handle and does not throw.
      const GLuint name = textures.at(set.entries()[*index].handle.value);
      command.TextureId = reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(name));
    }
  }
}

// ImGui's backend sizes its viewport as DisplaySize × FramebufferScale truncated to whole
// pixels; a scale from the real framebuffer size keeps that exact.
float framebuffer_scale(float points, std::uint32_t pixels) {
  // points must be above 0, which render checks. With 1200 pixels over 800 points the scale is 1.5
  // and the loop does not run. If rounding made the product 1199.9999, it would truncate to 1199,
  // so the scale climbs one float at a time until the product reaches 1200.
  float scale = static_cast<float>(pixels) / points;
  while (static_cast<std::uint32_t>(points * scale) < pixels) {
    scale = std::nextafter(scale, INFINITY);
  }
  return scale;
}

}  // namespace

UiRenderer::UiRenderer(std::unique_ptr<State> state) : state_(std::move(state)) {}
UiRenderer::UiRenderer(UiRenderer&&) noexcept = default;
UiRenderer& UiRenderer::operator=(UiRenderer&&) noexcept = default;
UiRenderer::~UiRenderer() = default;

std::optional<UiRenderer> UiRenderer::from_window(ShellView* view,
                                                  std::shared_ptr<UiContext> context,
                                                  std::uint32_t width, std::uint32_t height,
                                                  std::shared_ptr<std::atomic<bool>> lost) {
  if (width == 0 || height == 0) return std::nullopt;
  auto state = std::make_unique<State>();
  state->view = view;
  state->context = std::move(context);
  state->lost = std::move(lost);
  // Returning after a failure drops the half-filled State, whose destructor frees what exists so
  // far.
  auto fail = [](const std::string& why) {
    std::fprintf(stderr, "OpenGL editor failed to start: %s\n", why.c_str());
    return std::nullopt;
  };
  if (view != nullptr && !view->make_current()) return fail("the view is in no window");
  if (glGetString(GL_VERSION) == nullptr) return fail("no OpenGL context is current");
  GLint major = 0;
  GLint minor = 0;
  // Contexts older than 3.0 do not know these two queries and leave the zeros in place, so they
  // fail the version test too.
  glGetIntegerv(GL_MAJOR_VERSION, &major);
  glGetIntegerv(GL_MINOR_VERSION, &minor);
  if (major < 3 || (major == 3 && minor < 3)) return fail("OpenGL 3.3 is unavailable");
  GLint texture_side = 0;
  GLint renderbuffer_side = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &texture_side);
  glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &renderbuffer_side);
  // The smaller limit counts: 16384 and 8192 give 8192, and a window 10000 pixels wide is then
  // painted 8192 wide.
  state->max_side =
      static_cast<std::uint32_t>(std::max(1, std::min(texture_side, renderbuffer_side)));
  state->width = std::min(width, state->max_side);
  state->height = std::min(height, state->max_side);

  glGenFramebuffers(1, &state->framebuffer);
  glGenRenderbuffers(1, &state->colour);
  state->allocate();
  glBindFramebuffer(GL_FRAMEBUFFER, state->framebuffer);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, state->colour);
  bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (!complete) return fail("the framebuffer is incomplete");
  {
    ContextScope scope(state->context->imgui());
    state->backend = ImGui_ImplOpenGL3_Init("#version 330 core");
  }
  if (!state->backend) return fail("the OpenGL painter could not start");
  return UiRenderer(std::move(state));
}

// The output must come from a pass of this renderer's own context. Without draw data, or with an
// empty display, the cleared framebuffer is still presented.
bool UiRenderer::render(const PassOutput& output) {
  State& s = *state_;
  s.make_current();
  ContextScope scope(s.context->imgui());
  // The texture name the pass drew with, before the backend makes or remakes the font texture.
  ImTextureID drawn_with = ImGui::GetIO().Fonts->TexID;
  ImGui_ImplOpenGL3_NewFrame();
  if (s.uploaded_fonts != s.context->font_generation()) {
    // The atlas was rebuilt (new fonts or pixels per point): upload it again.
    ImGui_ImplOpenGL3_DestroyFontsTexture();
    ImGui_ImplOpenGL3_CreateFontsTexture();
    s.uploaded_fonts = s.context->font_generation();
  }
  // Pictures registered since the last frame, uploaded once each.
  const TextureSet& pictures = s.context->textures();
  for (const TextureEntry& entry : pictures.entries()) {
    if (!s.textures.contains(entry.handle.value)) {
      s.textures.emplace(entry.handle.value, upload(*entry.image, entry.filter));
    }
  }

  glBindFramebuffer(GL_FRAMEBUFFER, s.framebuffer);
  glViewport(0, 0, static_cast<GLsizei>(s.width), static_cast<GLsizei>(s.height));
  // glClear obeys the scissor box, so one left enabled would keep old pixels outside it.
  glDisable(GL_SCISSOR_TEST);
  glClearColor(s.clear[0], s.clear[1], s.clear[2], s.clear[3]);
  glClear(GL_COLOR_BUFFER_BIT);
  ImDrawData* data = output.draw_data;
  if (data != nullptr && data->DisplaySize.x > 0.0f && data->DisplaySize.y > 0.0f) {
    // The font id is swapped before the pictures. A picture's GL name may equal the old font name,
    // and in the other order its commands would then be given the font atlas.
    retarget_textures(data, drawn_with, ImGui::GetIO().Fonts->TexID);
    retarget_pictures(data, pictures, s.textures);
    // Each side gets its own scale: 500 × 375 pixels over 333 × 250 points need about 1.5015
    // across and 1.5 down.
    data->FramebufferScale = ImVec2(framebuffer_scale(data->DisplaySize.x, s.width),
                                    framebuffer_scale(data->DisplaySize.y, s.height));
    ImGui_ImplOpenGL3_RenderDrawData(data);
  }
  glFlush();
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (s.view != nullptr) s.view->present(s.framebuffer, s.width, s.height);
  return true;
}

void UiRenderer::resize(std::uint32_t width, std::uint32_t height) {
  State& s = *state_;
  if (width == 0 || height == 0) return;
  // Stored after the limit, so size() may report less than was asked for.
  s.width = std::min(width, s.max_side);
  s.height = std::min(height, s.max_side);
  s.make_current();
  s.allocate();
}

void UiRenderer::set_clear_color(std::array<float, 4> rgba) { state_->clear = rgba; }

std::pair<std::uint32_t, std::uint32_t> UiRenderer::size() const {
  return {state_->width, state_->height};
}

std::uint32_t UiRenderer::max_side() const { return state_->max_side; }

// The reference points into State, so copy the pointer to keep the flag longer than the renderer.
const std::shared_ptr<std::atomic<bool>>& UiRenderer::lost_flag() const { return state_->lost; }

std::vector<std::uint8_t> UiRenderer::read_pixels() const {
  const State& s = *state_;
  s.make_current();
  std::size_t stride = static_cast<std::size_t>(s.width) * 4;
  std::vector<std::uint8_t> rows(stride * s.height);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, s.framebuffer);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, static_cast<GLsizei>(s.width), static_cast<GLsizei>(s.height), GL_RGBA,
               GL_UNSIGNED_BYTE, rows.data());
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  // GL keeps the bottom row first.
  std::vector<std::uint8_t> top_down(rows.size());
  for (std::uint32_t y = 0; y < s.height; ++y) {
    // With 3 rows and a stride of 8, the top row is copied from offset 16, the last row GL wrote.
    std::copy_n(rows.data() + (s.height - 1 - y) * stride, stride, top_down.data() + y * stride);
  }
  return top_down;
}

RendererFactory gl_renderer_factory() {
  return [](ShellView* view, std::shared_ptr<UiContext> context, std::uint32_t width,
            std::uint32_t height,
            std::shared_ptr<std::atomic<bool>> lost) -> std::unique_ptr<FrameRenderer> {
    std::optional<UiRenderer> renderer =
        UiRenderer::from_window(view, std::move(context), width, height, std::move(lost));
    if (!renderer) return nullptr;
    // The move hands State to the heap object, so the emptied optional frees no GL object when it
    // goes.
    return std::make_unique<UiRenderer>(std::move(*renderer));
  };
}

}  // namespace varne
