/*
 * Opens a window on an X server that has the XTest extension, places an editor in it as a child
 * view, and injects keys and clicks to see which reach the editor and which the window's own
 * handler. ScriptHandler is the timetable: it counts the window's frames and, at set numbers,
 * takes the focus, sends input, reads pixels and asks to close, which ends the run. The frames
 * between steps let the injected events come back through the event loop. Both sides write into
 * one Seen, which the test compares once the loop has returned.
 */
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "framework/params/testing/test_params.h"
#include "framework/ui/editor_ui.h"
#include "framework/ui/gui/glfw_init.h"
#include "framework/ui/gui/shell_window.h"
#include "framework/ui/ui_editor.h"
#include "imgui.h"

// X11 last: its macros (None, True, Bool…) clash with names above.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

// GLFW's native access (glfw3native.h would also want the Xrandr headers).
extern "C" Display* glfwGetX11Display(void);
// Both declarations use Xlib's types, so they have to follow its include.
extern "C" Window glfwGetX11Window(GLFWwindow* window);

namespace varne {
namespace {

using testing::TestParams;

struct Seen {
  std::vector<std::string> host_keys;  // code and action of keys the window's handler got
  int editor_j = 0;
  int editor_k = 0;
  int host_clicks = 0;
  std::vector<std::array<float, 2>> editor_clicks;  // where, in the editor's points
  bool will_close = false;
  std::array<int, 3> inside{};
  std::array<int, 3> outside{};
};

// Draws a red square and keeps J from the host.
class ClaimingUi final : public EditorUi<TestParams> {
 public:
  explicit ClaimingUi(Seen& seen) : seen_(seen) {}
  void ui(Ui& root, const BasicPluginContext<TestParams>&) override {
    root.painter().rect_filled({10, 10, 60, 60}, Color32::rgb(255, 0, 0));
    // Passing false leaves out key repeats, so a key held over several frames adds 1 once.
    seen_.editor_j += ImGui::IsKeyPressed(key_index(UiKey::J), false);
    seen_.editor_k += ImGui::IsKeyPressed(key_index(UiKey::K), false);
    if (ImGui::IsMouseClicked(0)) {
      seen_.editor_clicks.push_back({ImGui::GetIO().MousePos.x, ImGui::GetIO().MousePos.y});
    }
    // Only J is claimed, so K is left to the window's handler even while the editor has a view in
    // the window.
    const UiKey keys[] = {UiKey::J};
    root.context().claim_keys(keys);
  }
  void opened(const BasicPluginContext<TestParams>&) override {}
  void state_changed(const BasicPluginContext<TestParams>&) override {}

 private:
  Seen& seen_;
};

// The window's own handler: records the keys it gets and drives the test from its frames.
class ScriptHandler final : public ShellHandler {
 public:
  ScriptHandler(ShellWindow& window, Seen& seen) : window_(window), seen_(seen) {}

  EventAnswer on_event(ShellView&, const ShellEvent& event) override {
    if (const auto* key = std::get_if<KeyInput>(&event)) {
      seen_.host_keys.push_back(key->code + (key->action == KeyAction::Release ? " up" : " down"));
    }
    // pressed adds 1 for the press and 0 for the release, so a full click counts once.
    if (const auto* button = std::get_if<MouseButton>(&event)) seen_.host_clicks += button->pressed;
    seen_.will_close |= std::holds_alternative<WillClose>(event);
    return EventAnswer::Captured;
  }

  void on_frame(ShellView&) override {
    Display* display = glfwGetX11Display();
    ++frame_;
    if (frame_ == 5) {
      // No window manager gives the focus under Xvfb.
      XSetInputFocus(display, glfwGetX11Window(window_.native()), RevertToParent, CurrentTime);
      // XSync waits until the server has handled the focus request, where a flush would merely
      // send it. Injected keys go to the window with the focus, so this has to come before the
      // first tap.
      XSync(display, False);
    } else if (frame_ == 15) {
      tap(display, XK_k);
    } else if (frame_ == 30) {
      tap(display, XK_j);
    } else if (frame_ == 35) {
      click(display, 100, 40);  // on the editor, 50 points from its left edge
    } else if (frame_ == 40) {
      click(display, 300, 200);  // beside it
    } else if (frame_ == 50) {
      window_.composite();
      std::uint32_t width = 0;
      std::uint32_t height = 0;
      std::vector<std::uint8_t> rgba = window_.read_pixels(width, height);
      double s = window_.scale();
      auto at = [&](double x, double y) {
        // Points become pixels through the scale, then bytes at four per pixel. At scale 1 and a
        // width of 400, (80, 30) is pixel 30 * 400 + 80 = 12080, at byte 48320.
        std::size_t i = (std::size_t(y * s) * width + std::size_t(x * s)) * 4;
        return std::array<int, 3>{rgba.at(i), rgba.at(i + 1), rgba.at(i + 2)};
      };
      // The editor starts at x = 50, so this is (30, 30) in its own points, within the red square.
      // The other point lies beyond its right edge at 250 and its bottom at 150.
      seen_.inside = at(80, 30);
      seen_.outside = at(300, 200);
      window_.request_close();
    }
  }

 private:
  static void tap(Display* display, KeySym symbol) {
    // XTest takes key codes, not symbols, so the symbol is looked up in the server's current
    // keyboard mapping.
    KeyCode code = XKeysymToKeycode(display, symbol);
    XTestFakeKeyEvent(display, code, True, 0);
    XTestFakeKeyEvent(display, code, False, 0);
    // Without a flush the requests could wait in Xlib's output buffer.
    XFlush(display);
  }

  void click(Display* display, double x, double y) const {
    int left = 0;
    int top = 0;
    // The fake motion is in screen coordinates, so the window's position is added to the scaled
    // point. The button event carries no position and acts where the pointer is, so the motion
    // must go first.
    glfwGetWindowPos(window_.native(), &left, &top);
    double s = window_.scale();
    XTestFakeMotionEvent(display, -1, left + int(x * s), top + int(y * s), 0);
    XTestFakeButtonEvent(display, 1, True, 0);
    XTestFakeButtonEvent(display, 1, False, 0);
    XFlush(display);
  }

  ShellWindow& window_;
  Seen& seen_;
  int frame_ = 0;
};

TEST(EditorWindow, ClaimedKeysAndClicksStayWithTheEditorAndItsDrawingShows) {
  std::string error;
  auto window = ShellWindow::open({"editor", 400, 300}, &error);
  ASSERT_TRUE(window) << error;
  Seen seen;
  window->content().set_handler(std::make_unique<ScriptHandler>(*window, seen));

  auto params = std::make_shared<TestParams>();
  auto editor = UiEditor::with_ui(params, 200, 150, std::make_unique<ClaimingUi>(seen));
  editor->open(ParentWindow::shell(&window->content()), for_test_params<Params>(params));
  ASSERT_NE(editor->window(), nullptr);
  // The offset of 50 tells the two coordinate systems apart: the click at (100, 40) in the window
  // must arrive as (50, 40) in the editor.
  editor->window()->set_frame({50, 0, 200, 150});

  // Blocks until the handler asks for the close at frame 50, so the checks below see the finished
  // record.
  window->run();
  EXPECT_TRUE(seen.will_close);
  // Neither the press nor the release of J may appear here.
  EXPECT_EQ(seen.host_keys, (std::vector<std::string>{"KeyK down", "KeyK up"}));
  EXPECT_EQ(seen.editor_j, 1);
  EXPECT_EQ(seen.editor_k, 0);
  EXPECT_EQ(seen.editor_clicks, (std::vector<std::array<float, 2>>{{50, 40}}));
  EXPECT_EQ(seen.host_clicks, 1);
  EXPECT_EQ(seen.inside, (std::array{255, 0, 0}));
  EXPECT_EQ(seen.outside, (std::array{0, 0, 0}));
}

}  // namespace
}  // namespace varne
