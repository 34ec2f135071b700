/*
 * Queues pointer input as it arrives and turns it into drawn menus at the next frame. on_event
 * fills pending_ or sets dirty_ and draws nothing; on_frame decides whether to draw, and pass
 * takes events from the queue, lays out the menus and hands the result to the Painter, which draws
 * into its own framebuffer and presents it. A chosen item is recorded during the pass and acted on
 * after it. The set of menus left open by the last pass decides the height of the view and whether
 * the editor's picture is copied beneath.
 */
#include "framework/standalone/menu_strip.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "backends/imgui_impl_opengl3.h"
#include "framework/standalone/window_shell.h"
#include "framework/ui/context_scope.h"
#include "framework/ui/gui/gl.h"
#include "framework/ui/gui/shell_view.h"
#include "framework/ui/ui_pass.h"
#include "framework/ui/view_placement.h"
#include "imgui.h"

namespace dobrix::varne_standalone::windowed {
namespace {

constexpr float kBackground[4] = {0.14f, 0.14f, 0.14f, 1.0f};  // the toolkit's menu bar colour

// Ctrl fills both the second and the last field; the fourth stays false and meta is not carried
// over.
varne::Modifiers modifiers_of(const varne::KeyModifiers& m) {
  return {m.alt, m.ctrl, m.shift, false, m.ctrl};
}

int button_index(varne::MouseButtonId id) {
  switch (id) {
    case varne::MouseButtonId::Left:
      return 0;
    case varne::MouseButtonId::Right:
      return 1;
    case varne::MouseButtonId::Middle:
      return 2;
    case varne::MouseButtonId::Back:
      return 3;
    default:
      return 4;
  }
}

// The backend sizes its viewport as display size × framebuffer scale truncated to whole pixels;
// a scale from the real framebuffer size keeps that exact.
float framebuffer_scale(float points, std::uint32_t pixels) {
  // The quotient can round down, so that points * scale lands just under the target and truncates
  // to one pixel less, as 99.99999 would give 99. Stepping to the next float repairs that. points
  // must be above zero, which render checks first.
  float scale = static_cast<float>(pixels) / points;
  while (static_cast<std::uint32_t>(points * scale) < pixels) {
    scale = std::nextafter(scale, INFINITY);
  }
  return scale;
}

}  // namespace

// The strip's framebuffer and the toolkit's OpenGL backend in the strip's own context.
struct MenuStrip::Painter {
  varne::ShellView* view = nullptr;
  varne::UiContext* context = nullptr;
  GLuint framebuffer = 0;
  GLuint colour = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool backend = false;
  // Starts at the largest 64-bit value, so the first render sees a different generation and
  // uploads the fonts.
  std::uint64_t uploaded_fonts = ~std::uint64_t{0};

  bool start(varne::ShellView& v, varne::UiContext& c) {
    // Both pointers are stored before anything can fail, because the destructor needs them to
    // release what a partial start has made.
    view = &v;
    context = &c;
    if (!v.make_current()) return false;
    glGenFramebuffers(1, &framebuffer);
    glGenRenderbuffers(1, &colour);
    {
      varne::ContextScope scope(c.imgui());
      backend = ImGui_ImplOpenGL3_Init("#version 330 core");
    }
    return backend;
  }

  void resize(std::uint32_t w, std::uint32_t h) {
    // The size starts at 0 by 0, so the first real size allocates the storage; later passes of
    // equal size keep it.
    if (w == width && h == height) return;
    width = w;
    height = h;
    glBindRenderbuffer(GL_RENDERBUFFER, colour);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, static_cast<GLsizei>(w),
                          static_cast<GLsizei>(h));
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
  }

  // Copies what the editor area's views last presented, at their places in the window.
  void copy_beneath(const varne::ShellView* area, double scale) {
    if (area == nullptr) return;
    for (const auto& child : area->children()) {
      if (child->presented_framebuffer() == 0) continue;
      // The child's place is relative to the area, so the two are added first and scaled and
      // rounded once, which avoids adding up two rounding errors.
      int left = static_cast<int>(std::lround((area->frame().x + child->frame().x) * scale));
      int top = static_cast<int>(std::lround((area->frame().y + child->frame().y) * scale));
      int w = static_cast<int>(child->presented_width());
      int h = static_cast<int>(child->presented_height());
      // OpenGL counts rows from the bottom, the window from the top. With a height of 800, a top
      // of 30 and a picture 600 high, the bottom is 170.
      int bottom = static_cast<int>(height) - top - h;
      glBindFramebuffer(GL_READ_FRAMEBUFFER, child->presented_framebuffer());
      glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
      glBlitFramebuffer(0, 0, w, h, left, bottom, left + w, bottom + h, GL_COLOR_BUFFER_BIT,
                        GL_NEAREST);
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  }

  void render(ImDrawData* data, const varne::ShellView* area, bool with_beneath) {
    view->make_current();
    varne::ContextScope scope(context->imgui());
    // Read before the backend's new frame and the font upload, either of which may set another
    // texture name; the draw data was built with this one.
    ImTextureID drawn_with = ImGui::GetIO().Fonts->TexID;
    ImGui_ImplOpenGL3_NewFrame();
    if (uploaded_fonts != context->font_generation()) {
      ImGui_ImplOpenGL3_DestroyFontsTexture();
      ImGui_ImplOpenGL3_CreateFontsTexture();
      uploaded_fonts = context->font_generation();
    }
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glViewport(0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height));
    // A scissor left on would limit the clear to its rectangle.
    glDisable(GL_SCISSOR_TEST);
    glClearColor(kBackground[0], kBackground[1], kBackground[2], kBackground[3]);
    glClear(GL_COLOR_BUFFER_BIT);
    if (with_beneath) copy_beneath(area, view->scale());
    // copy_beneath leaves the read side bound to 0, so both sides are bound again before the menus
    // are drawn over the copy.
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    if (data != nullptr && data->DisplaySize.x > 0.0f && data->DisplaySize.y > 0.0f) {
      // A new font texture gets a new name, but the pass's commands still carry the old one.
      ImTextureID now = ImGui::GetIO().Fonts->TexID;
      for (int i = 0; i < data->CmdListsCount && now != drawn_with; ++i) {
        for (ImDrawCmd& command : data->CmdLists[i]->CmdBuffer) {
          if (command.TextureId == drawn_with) command.TextureId = now;
        }
      }
      data->FramebufferScale = ImVec2(framebuffer_scale(data->DisplaySize.x, width),
                                      framebuffer_scale(data->DisplaySize.y, height));
      ImGui_ImplOpenGL3_RenderDrawData(data);
    }
    // Hands the queued commands to the driver before the view is told to present the framebuffer.
    glFlush();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    view->present(framebuffer, width, height);
  }

  ~Painter() {
    // Deleting OpenGL objects needs their context to be current. The checks below let a painter
    // whose start failed midway release just what it made.
    if (view == nullptr || !view->make_current()) return;
    if (backend) {
      varne::ContextScope scope(context->imgui());
      ImGui_ImplOpenGL3_Shutdown();
    }
    if (framebuffer != 0) glDeleteFramebuffers(1, &framebuffer);
    if (colour != 0) glDeleteRenderbuffers(1, &colour);
  }
};

MenuStrip::MenuStrip(std::shared_ptr<menu::MenuModel> model, varne::ShellView* area)
    : model_(std::move(model)), area_(area), context_(varne::new_ui_context()) {}

// The painter goes first: its backend lives in the toolkit context.
MenuStrip::~MenuStrip() { painter_.reset(); }

varne::EventAnswer MenuStrip::on_event(varne::ShellView&, const varne::ShellEvent& event) {
  using varne::EventAnswer;
  if (std::holds_alternative<varne::KeyInput>(event)) {
    return area_ != nullptr ? area_->send(event) : EventAnswer::Ignored;
  }
  if (const auto* moved = std::get_if<varne::MouseMoved>(&event)) {
    // Button events are queued with the last position seen here, so a move must be recorded even
    // if no pass has run since.
    pointer_ = {static_cast<float>(moved->x), static_cast<float>(moved->y)};
    pending_.emplace_back(varne::PointerMoved{pointer_.first, pointer_.second});
  } else if (const auto* button = std::get_if<varne::MouseButton>(&event)) {
    pending_.emplace_back(varne::PointerButton{pointer_.first, pointer_.second,
                                               button_index(button->button), button->pressed,
                                               modifiers_of(button->modifiers)});
  } else if (const auto* wheel = std::get_if<varne::MouseWheel>(&event)) {
    // Wheel steps are multiplied by 20, so a dy of 1.5 is queued as 30.
    pending_.emplace_back(varne::Wheel{static_cast<float>(wheel->dx) * 20.0f,
                                       static_cast<float>(wheel->dy) * 20.0f,
                                       modifiers_of(wheel->modifiers)});
  } else if (std::holds_alternative<varne::MouseLeft>(event)) {
    pending_.emplace_back(varne::PointerGone{});
  } else if (std::holds_alternative<varne::Resized>(event) ||
             std::holds_alternative<varne::Unfocused>(event)) {
    dirty_ = true;
    return EventAnswer::Ignored;
  } else {
    return EventAnswer::Ignored;
  }
  return EventAnswer::Captured;
}

void MenuStrip::draw_items(menu::Menu& menu) {
  // A refresh may replace the items: walk a copy of the list.
  std::vector<std::shared_ptr<menu::MenuItem>> items = menu.items;
  for (const auto& item : items) {
    // The item's address serves as its ID, so two items with the same title do not share toolkit
    // state.
    ImGui::PushID(item.get());
    if (item->separator) {
      ImGui::Separator();
    } else if (item->submenu) {
      draw_menu(*item->submenu);
    } else {
      std::string hint = item->key_hint();
      if (ImGui::MenuItem(item->title.c_str(), hint.empty() ? nullptr : hint.c_str(), item->checked,
                          item->enabled)) {
        // Only recorded here, so the action does not run while menus are being drawn. The shared
        // pointer keeps the item alive even if its menu drops it meanwhile.
        chosen_ = item;
        chosen_menu_ = &menu;
      }
    }
    ImGui::PopID();
  }
}

void MenuStrip::draw_menu(menu::Menu& menu) {
  // A closed menu is not entered in open_now_, which is why its hook runs again the next time it
  // opens.
  if (!ImGui::BeginMenu(menu.title.c_str())) return;
  // The hook runs on the pass the menu opens, before its items are drawn.
  if (!open_.contains(&menu) && !open_now_.contains(&menu)) menu::open_menu(menu);
  open_now_.insert(&menu);
  draw_items(menu);
  ImGui::EndMenu();
}

void MenuStrip::pass(varne::ShellView& view) {
  const varne::ShellView::Frame& frame = view.frame();
  varne::PassInput input;
  // Takes only as many leading events as one pass may handle. The rest stay queued in order, and
  // on_frame asks for another frame to deal with them.
  std::size_t taken = varne::events_for_one_pass(pending_);
  input.events.assign(std::make_move_iterator(pending_.begin()),
                      std::make_move_iterator(pending_.begin() + static_cast<long>(taken)));
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<long>(taken));
  input.width = static_cast<float>(std::max(frame.width, 1.0));
  input.height = static_cast<float>(std::max(frame.height, 1.0));
  input.pixels_per_point = static_cast<float>(view.scale());
  open_now_.clear();
  varne::PassOutput output = varne::run_pass(*context_, std::move(input), [&](varne::Ui&) {
    if (!ImGui::BeginMainMenuBar()) return;
    for (const auto& top : model_->bar) {
      if (!top->submenu) continue;
      ImGui::PushID(top.get());
      draw_menu(*top->submenu);
      ImGui::PopID();
    }
    ImGui::EndMainMenuBar();
  });
  if (output.failure) {
    // Half-drawn menus are not resumed, and nothing may unwind into the window's event loop.
    std::fprintf(stderr, "fatal: the menu strip failed to draw\n");
    std::abort();
  }
  // Must come before the render call below, since menu_open reads open_ to choose whether the
  // editor's picture is copied beneath.
  open_ = open_now_;
  std::uint32_t width = varne::to_physical(input.width, view.scale());
  std::uint32_t height = varne::to_physical(input.height, view.scale());
  painter_->resize(width, height);
  painter_->render(output.draw_data, area_, menu_open());
}

void MenuStrip::on_frame(varne::ShellView& view) {
  if (varne::should_skip_frame(&view) || view.parent() == nullptr) return;
  if (!painter_) {
    painter_ = std::make_unique<Painter>();
    // The painter is made on the first frame that gets this far, as it needs the view's context.
    // After a failure it is dropped, so a later frame tries again.
    if (!painter_->start(view, *context_)) {
      std::fprintf(stderr, "menu strip: OpenGL painting failed to start\n");
      painter_.reset();
      return;
    }
  }
  // With the menus closed, no input and nothing marked dirty, the last picture stands. An open
  // menu is redrawn each frame.
  if (!dirty_ && pending_.empty() && !menu_open()) return;
  dirty_ = false;
  bool was_open = menu_open();
  pass(view);

  if (chosen_) {
    // Emptying chosen_ before the action keeps one choice from being run twice.
    std::shared_ptr<menu::MenuItem> item = std::exchange(chosen_, nullptr);
    menu::choose(*model_, *item, *chosen_menu_);
    // The action may have changed titles or check marks, so the next frame draws again.
    dirty_ = true;
  }
  // An open menu needs the whole window to drop down into; a closed one only the strip.
  double wanted = menu_open() ? view.parent()->frame().height
                              : std::min<double>(kStripHeight, view.parent()->frame().height);
  // The picture just presented has the old height, so a second pass in the same frame draws it at
  // the new one.
  if (view.frame().height != wanted) {
    varne::ShellView::Frame frame = view.frame();
    frame.height = wanted;
    view.set_frame(frame);
    pass(view);
  }
  if (was_open != menu_open() || !pending_.empty()) dirty_ = true;
}

}  // namespace dobrix::varne_standalone::windowed
