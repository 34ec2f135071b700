/*
 * Runs one pass of the interface: events go into ImGui, the body draws in a root window that fills
 * the view, and draw data comes out with the next repaint delay and whatever the body threw.
 * run_pass holds the order: fonts, events, frame size and time, NewFrame, the interaction frame,
 * the body, recovery of what it left open, then Render. The Ui methods serve the body and read the
 * context's interactions and the input stored for this pass.
 */
#include "framework/ui/ui_pass.h"

#include <algorithm>
#include <cfloat>
#include <utility>

#include "framework/ui/context_scope.h"
#include "imgui.h"
#include "imgui_internal.h"

namespace varne {

// The draw list is that of the window current at the call, so a painter has to be asked for inside
// the window it draws in.
Painter Ui::painter() const {
  return Painter(ImGui::GetWindowDrawList(), context_.paint_record(), &context_);
}

Point Ui::text_size(std::string_view utf8, const FontId& font) const {
  // Measuring counts as using the font: font_for notes a missing size or code points for the next
  // rebuild. FLT_MAX and 0 turn off the width limit and wrapping, and the end pointer means the
  // text needs no terminator.
  ImVec2 size =
      context_.font_for(font, utf8)
          ->CalcTextSizeA(font.size, FLT_MAX, 0.0f, utf8.data(), utf8.data() + utf8.size());
  return {size.x, size.y};
}

Response Ui::interact(WidgetId id, const Rect& rect, Sense sense) const {
  return context_.interactions().interact(id, rect, sense);
}

TextureHandle Ui::register_texture(std::string_view name, const RgbaImage& image,
                                   TextureFilter filter) const {
  return context_.textures().add(name, image, filter);
}

std::optional<Point> Ui::hover_pos() const { return context_.interactions().hover_pos(); }

bool Ui::any_click() const { return context_.interactions().any_click().has_value(); }

std::optional<Point> Ui::press_pos() const { return context_.interactions().press_pos(); }

bool Ui::any_down() const { return context_.interactions().any_down(); }

std::optional<Point> Ui::click_pos() const {
  const auto& click = context_.interactions().any_click();
  if (!click) return std::nullopt;
  return click->pos;
}

Point Ui::scroll_delta() const { return context_.interactions().scroll_delta(); }

void Ui::consume_scroll() const { context_.interactions().consume_scroll(); }

bool Ui::key_pressed(UiKey key) const { return context_.interactions().key_pressed(key); }

bool Ui::key_released(UiKey key) const {
  // The interaction frame is given key presses only, so releases are looked up in the events of
  // the pass.
  return std::any_of(context_.input().events.begin(), context_.input().events.end(),
                     [&](const UiEvent& e) {
                       const auto* k = std::get_if<KeyEvent>(&e);
                       return k != nullptr && !k->pressed && k->key == key;
                     });
}

std::string Ui::typed_text() const {
  std::string text;
  for (const UiEvent& e : context_.input().events) {
    if (const auto* t = std::get_if<TextInput>(&e)) text += t->utf8;
  }
  return text;
}

// ImGui sets this flag in NewFrame from what the frame before asked for, so a field that gains
// focus in this pass shows here in the next.
bool Ui::wants_text_input() const { return ImGui::GetIO().WantTextInput; }

Modifiers Ui::modifiers() const { return context_.interactions().modifiers(); }

const std::vector<HoveredFile>& Ui::hovered_files() const { return context_.input().hovered_files; }

const std::vector<std::shared_ptr<const PathDrop>>& Ui::dropped_files() const {
  return context_.input().dropped_files;
}

bool Ui::window_focused() const { return context_.input().window_focused; }

void Ui::set_cursor_icon(CursorIcon icon) const { context_.interactions().set_cursor_icon(icon); }

// Runs the steps of a pass that reach into the context's private state.
struct PassRunner {
  // A batch that holds a second change of one key or button leaves that change, and every event
  // after it, for the next pass (`events_for_one_pass`), and asks for that pass.
  static void feed_input(UiContext& context, PassInput& input) {
    // Events held back by the last pass go in front of the new ones, so the order of arrival holds
    // across passes.
    std::vector<UiEvent> events = std::move(context.deferred_);
    context.deferred_.clear();
    events.insert(events.end(), std::make_move_iterator(input.events.begin()),
                  std::make_move_iterator(input.events.end()));
    input.events.clear();

    // ImGui compares button and key states once per frame, so a press and release fed together
    // would cancel out. With both in one batch, the press is taken now and the release waits for
    // the next pass.
    std::size_t taken = events_for_one_pass(events);
    if (taken < events.size()) {
      context.deferred_.assign(std::make_move_iterator(events.begin() + taken),
                               std::make_move_iterator(events.end()));
      events.resize(taken);
      context.request_repaint();
    }
    ImGuiIO& io = ImGui::GetIO();
    // Command counts as Ctrl too, so ImGui's Ctrl shortcuts answer to either.
    auto set_modifiers = [&io](const Modifiers& m) {
      io.KeyCtrl = m.ctrl || m.command;
      io.KeyShift = m.shift;
      io.KeyAlt = m.alt;
      io.KeySuper = m.mac_cmd;
    };
    for (const UiEvent& event : events) {
      if (const auto* b = std::get_if<PointerButton>(&event)) {
        set_modifiers(b->modifiers);
        // A button event brings its own position, so a click lands in the right place without a
        // move before it.
        io.MousePos = ImVec2(b->x, b->y);
        // ImGui tracks five buttons. For any other number the position and modifiers still apply,
        // but no state is written.
        if (b->button >= 0 && b->button < 5) io.MouseDown[b->button] = b->pressed;
      } else if (const auto* k = std::get_if<KeyEvent>(&event)) {
        set_modifiers(k->modifiers);
        io.KeysDown[key_index(k->key)] = k->pressed;
      } else if (const auto* m = std::get_if<PointerMoved>(&event)) {
        io.MousePos = ImVec2(m->x, m->y);
      } else if (std::holds_alternative<PointerGone>(event)) {
        // ImGui's value for "no mouse", so that nothing stays hovered.
        io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
      } else if (const auto* w = std::get_if<Wheel>(&event)) {
        set_modifiers(w->modifiers);
        // ImGui counts the wheel in steps; one step is 20 points.
        io.MouseWheel += w->dy / 20.0f;
        // Summed, since a batch may hold several wheel events: 30 and 10 points make 2 steps.
        io.MouseWheelH += w->dx / 20.0f;
      } else if (const auto* t = std::get_if<TextInput>(&event)) {
        io.AddInputCharactersUTF8(t->utf8.c_str());
      } else if (const auto* mods = std::get_if<ModifiersEvent>(&event)) {
        set_modifiers(mods->modifiers);
      } else if (std::holds_alternative<FocusLost>(event)) {
        // Makes ImGui let go of the keys it holds down, as their releases may go to another
        // window.
        io.AddFocusEvent(false);
      }
    }
    // Only the events taken remain, so the interaction frame and the Ui queries see the same ones
    // as ImGui.
    input.events = std::move(events);
  }

  static void set_frame(UiContext& context, const PassInput& input) {
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(input.width, input.height);
    io.DisplayFramebufferScale = ImVec2(input.pixels_per_point, input.pixels_per_point);
    // ImGui refuses a zero time step after its first frame.
    double step = context.last_time_ ? input.time - *context.last_time_ : 1.0 / 60.0;
    // Passes at 2.00 s and 2.05 s give a step of 0.05; a time that repeats or runs backwards gives
    // 0.0001. The first pass counts as one sixtieth of a second.
    io.DeltaTime = step > 0.0 ? static_cast<float>(step) : 1e-4f;
    context.last_time_ = input.time;
  }

  static void keep_input(UiContext& context, PassInput input) { context.input_ = std::move(input); }

  // After NewFrame, which turns button states into presses and releases.
  static void begin_interactions(UiContext& context) {
    const ImGuiIO& io = ImGui::GetIO();
    FrameInput frame;
    frame.time = context.input_.time;
    // Positions come from the events: ImGui floors its own to whole points.
    frame.pointer = context.interactions_.hover_pos();
    for (std::size_t b = 0; b < 5; ++b) {
      frame.pressed[b] = io.MouseClicked[b];
      frame.released[b] = io.MouseReleased[b];
      frame.down[b] = io.MouseDown[b];
    }
    // The pointer starts from its last known place and follows the events, while each press keeps
    // its own position. A press at (10, 10) and a move to (50, 10) leave press_pos at x = 10 and
    // the pointer at x = 50.
    for (const UiEvent& event : context.input_.events) {
      if (const auto* m = std::get_if<PointerMoved>(&event)) {
        frame.pointer = Point{m->x, m->y};
      } else if (const auto* b = std::get_if<PointerButton>(&event)) {
        frame.pointer = Point{b->x, b->y};
        if (b->pressed && b->button >= 0 && b->button < 5) {
          frame.press_pos[static_cast<std::size_t>(b->button)] = *frame.pointer;
        }
      } else if (std::holds_alternative<PointerGone>(event)) {
        frame.pointer.reset();
      } else if (const auto* k = std::get_if<KeyEvent>(&event)) {
        if (k->pressed) frame.keys.push_back(*k);
      } else if (const auto* w = std::get_if<Wheel>(&event)) {
        // Scroll stays in points here, unlike the steps given to ImGui.
        frame.scroll.x += w->dx;
        frame.scroll.y += w->dy;
      }
    }
    // ctrl and command were merged into KeyCtrl when the events were fed, so that one flag fills
    // two fields here.
    frame.modifiers = Modifiers{io.KeyAlt, io.KeyCtrl, io.KeyShift, false, io.KeyCtrl};
    // A press on the bare root makes its move id active; only a text field keeps the keys.
    const ImGuiContext& g = *ImGui::GetCurrentContext();
    // InputTextState keeps the ID of the last field edited, so it counts only while that same ID
    // is active.
    frame.text_active = g.ActiveId != 0 && g.InputTextState.ID == g.ActiveId;
    context.interactions_.begin_frame(frame);
    context.recorded_.clear();
  }
};

namespace {

// Pops what the current window's body left pushed: fonts, disabled blocks and item flags (which
// ImGui's own recovery leaves alone), then IDs, colours, style variables, groups, trees, tab bars
// and tables (ImGui's recovery).
void recover_current_window() {
  ImGuiContext& g = *ImGui::GetCurrentContext();
  // These are the stack sizes ImGui recorded at this window's Begin; only what was pushed since
  // then is popped. Disabled blocks end before item flags are popped, because BeginDisabled pushes
  // an entry on the item flag stack as well and EndDisabled has to find it.
  const ImGuiStackSizes& sizes = g.CurrentWindowStack.back().StackSizesOnBegin;
  while (g.FontStack.Size > sizes.SizeOfFontStack) ImGui::PopFont();
  while (g.DisabledStackSize > sizes.SizeOfDisabledStack) ImGui::EndDisabled();
  while (g.ItemFlagsStack.Size > sizes.SizeOfItemFlagsStack) ImGui::PopItemFlag();
  ImGui::ErrorCheckEndWindowRecover(nullptr);
}

// Closes every window the body began and left open, innermost first.
void close_windows_above(int depth) {
  ImGuiContext& g = *ImGui::GetCurrentContext();
  // Each closing call takes one window off the stack. With a depth of 2 and a child window holding
  // an open popup, the size is 4: the popup ends first, then the child.
  while (g.CurrentWindowStack.Size > depth) {
    recover_current_window();
    ImGuiWindowFlags flags = g.CurrentWindow->Flags;
    // A sub-menu can carry both flags and has to end as a popup, so that flag is tested first.
    if (flags & ImGuiWindowFlags_Popup) {
      ImGui::EndPopup();
    } else if (flags & ImGuiWindowFlags_ChildWindow) {
      ImGui::EndChild();
    } else {
      ImGui::End();
    }
  }
}

}  // namespace

PassOutput run_pass(UiContext& context, PassInput input, const std::function<void(Ui&)>& body) {
  ContextScope scope(context.imgui());
  PassOutput output;
  output.pixels_per_point = input.pixels_per_point;

  // Has to come before NewFrame, which locks the font atlas until the frame ends.
  context.prepare_fonts(input.pixels_per_point, input.time);
  PassRunner::feed_input(context, input);
  PassRunner::set_frame(context, input);
  // Moves `input` away, so it follows the two steps that still use it; from here on the input is
  // read through the context.
  PassRunner::keep_input(context, std::move(input));

  ImGui::NewFrame();
  PassRunner::begin_interactions(context);
  const PassInput& in = context.input();
  ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
  ImGui::SetNextWindowSize(ImVec2(in.width, in.height));
  // The root has no padding, border or rounding. Set on the style around Begin, not pushed, so
  // that the root's recorded stack sizes are those the body starts from.
  ImGuiStyle& style = ImGui::GetStyle();
  ImVec2 padding = std::exchange(style.WindowPadding, ImVec2(0.0f, 0.0f));
  float border = std::exchange(style.WindowBorderSize, 0.0f);
  float rounding = std::exchange(style.WindowRounding, 0.0f);
  ImGui::Begin("##varne-root", nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBackground |
                   ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoNavFocus);
  // Restored before the body runs, so the windows it opens get the theme's own values.
  style.WindowPadding = padding;
  style.WindowBorderSize = border;
  style.WindowRounding = rounding;
  // Counted after Begin, so the root itself stays open when the body's leftover windows are
  // closed.
  int root_depth = ImGui::GetCurrentContext()->CurrentWindowStack.Size;

  Ui root(context, Rect{0.0f, 0.0f, in.width, in.height});
  // An exception must not skip the End and Render below, which would leave ImGui in the middle of
  // a frame. It is kept in the output for the caller instead.
  try {
    body(root);
  } catch (...) {
    output.failure = std::current_exception();
  }
  // Runs after a normal return and after a throw alike. Nested windows go first, so that the root
  // is the current window when its own stacks are unwound.
  close_windows_above(root_depth);
  recover_current_window();
  ImGui::End();

  ImGui::Render();
  // ImGui owns this data: it is valid until the context's next NewFrame and no longer than the
  // context itself.
  output.draw_data = ImGui::GetDrawData();
  // Taken last, so it covers requests from held-back events, missing glyphs and the body; the
  // shortest delay wins.
  output.redraw_delay = context.take_repaint();
  return output;
}

}  // namespace varne
