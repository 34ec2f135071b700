// The editor's view through the stand-in's class registry, over the library's own component
// registered with a made-up descriptor and the framework's slots on a fake editor.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "framework/au/au_slots.h"
#include "framework/au/gui_hold.h"
#include "framework/au/platform/vau_platform.h"
#include "framework/au/shim/au_exports.h"
#include "framework/au/shim/notify_exports.h"
#include "framework/au/shim/view_factory.h"
#include "framework/au/tests/au_fake_editor.h"
#include "framework/ui/editor_ui.h"
#include "framework/ui/offscreen_gl.h"
#include "framework/ui/offscreen_shell.h"
#include "framework/ui/save_png.h"
#include "framework/ui/ui_editor.h"

// The component's factory, defined by the shim.
extern "C" vau_plugin_interface* VarneAUFactory(const vau_component_description* description);

namespace varne::au {
namespace {

using testing::fake_editor_binding;
using testing::fake_editor_setup;
using testing::FakeEditorSetup;
using testing::FakeAuParams;

// The framework's own editor host around a user interface that paints a red square near the
// top-left corner: it opens a real child view in the container's surface.
class SquareUi final : public EditorUi<FakeAuParams> {
 public:
  void ui(Ui& root, const BasicPluginContext<FakeAuParams>&) override {
    // Covers the pixel at (20, 20), the one has_red_square looks at.
    root.painter().rect_filled({10, 10, 30, 30}, Color32::rgb(255, 0, 0));
  }
  void opened(const BasicPluginContext<FakeAuParams>&) override {}
  void state_changed(const BasicPluginContext<FakeAuParams>&) override {}
};

// Gives the framework the fake runtime with a real UiEditor in place of the recording editor.
// Nothing is added to the fake editor's log by such instances, so tests that use this binding
// judge by live surfaces and by pixels.
const AuRuntimeBinding& drawing_editor_binding() {
  static const AuRuntimeBinding binding{
      "dobrix::__varne_runtime::__HotShellWrapper",
      []() -> std::unique_ptr<PluginRuntime> { return std::make_unique<testing::FakeAuRuntime>(); },
      [](PluginRuntime&, double) { return std::uint32_t{0}; },
      [](PluginRuntime& runtime) -> std::function<std::unique_ptr<Editor>()> {
        // The factory returned here keeps its own share of the parameters, so it does not hold on
        // to the runtime reference it was given. The cast relies on the runtime having been made
        // by the first slot, with FakeAuParams.
        auto params = std::static_pointer_cast<FakeAuParams>(runtime.params());
        return [params]() -> std::unique_ptr<Editor> {
          // The 200 by 120 size is also the size of the picture that the moved-container test
          // expects.
          return UiEditor::with_ui(params, 200, 120, std::make_unique<SquareUi>());
        };
      },
      nullptr};
  return binding;
}

// Instances made from now on get the drawing editor instead of the recording one.
bool view_test_draws = false;

void* view_test_create() {
  // The flag is read at each creation, so it has to be set before the unit is opened; changing it
  // later does not affect an instance that exists.
  return cb_create_with(view_test_draws ? drawing_editor_binding() : fake_editor_binding());
}

// Registers once per process: the first registration wins.
void register_view_test_component() {
  // Both records are static because the registration is given their addresses and later tests go
  // on using the registered table. The initializers run on the first call only.
  static const AuComponentDescriptor descriptor = [] {
    AuComponentDescriptor d{};
    d.name = "Fake";
    d.vendor = "Fakeworks";
    d.output_channels = 2;
    d.bypass_param_id = VARNE_AU_NO_PARAM;
    d.midi_input = 1;
    d.reserved_one = 1;
    return d;
  }();
  static const AuCallbacks callbacks = au_callback_table(&view_test_create);
  varne_au_register_v2(&descriptor, &callbacks, nullptr, 0);
}

class AuView : public ::testing::Test {
 protected:
  void SetUp() override {
    unsetenv("DISPLAY");
    view_test_draws = false;
    // Clears the log and the hooks an earlier test left behind. This comes before the unit is
    // made, so that a new instance never meets old hooks.
    fake_editor_setup() = {};
    register_view_test_component();
    const vau_component_description description{};
    ASSERT_EQ(vau_unit_new(&VarneAUFactory, &description, &unit_), VAU_OK);
    // Looked up by class name, as a host finds the view factory of a component it has loaded.
    factory_ = vau_class_lookup(varne_au_view_factory_class_name());
    ASSERT_NE(factory_, nullptr);
    window_ = vau_window_new();
  }
  // Containers leave their window and are released first, while the instance and the window still
  // exist. The drain at the end runs what these steps queued on the main queue, so it does not
  // spill into the next test. GoogleTest also calls this after a skipped SetUp, when the members
  // are still null.
  void TearDown() override {
    for (vau_view* view : views_) {
      vau_view_move_to_window(view, nullptr);
      vau_view_release(view);
    }
    if (unit_ != nullptr) vau_unit_dispose(unit_);
    vau_window_free(window_);
    vau_main_drain();
  }

  vau_view* new_view() {
    vau_view* view = factory_->view_for_unit(unit_, 10, 10);
    // Listed so that TearDown releases it. A test that releases the view itself has to take it off
    // the list first.
    if (view != nullptr) views_.push_back(view);
    return view;
  }
  void* context() const {
    void* ctx = nullptr;
    std::uint32_t size = sizeof ctx;
    vau_unit_get_property(unit_, 64000, VAU_SCOPE_GLOBAL, 0, &ctx, &size);
    return ctx;
  }
  // Opens the container's private state to the tests, which read its timer and instance and in one
  // case exchange its callback table.
  static ContainerProps& props(vau_view* view) {
    return *static_cast<ContainerProps*>(vau_view_props(view));
  }
  static const std::vector<std::string>& editor_log() { return fake_editor_setup().log; }

  vau_unit unit_ = nullptr;
  const vau_view_class* factory_ = nullptr;
  vau_window* window_ = nullptr;
  std::vector<vau_view*> views_;
};

TEST_F(AuView, EachContainerOpensTheEditorOnceAndKeepsItsSize) {
  vau_view* a = new_view();
  ASSERT_NE(a, nullptr);
  // The factory was asked for 10 by 10; the container takes the editor's 800 by 600 instead.
  EXPECT_EQ(vau_view_frame(a).width, 800.0);
  EXPECT_EQ(vau_view_frame(a).height, 600.0);
  vau_view_move_to_window(a, window_);
  vau_view_move_to_window(a, nullptr);
  vau_view_move_to_window(a, window_);  // back in: not opened again
  // Opening begins with a close, which puts any editor still open elsewhere out of the way. A
  // single pair for three moves shows that leaving the window and coming back did not open it
  // again.
  EXPECT_EQ(editor_log(), (std::vector<std::string>{"close", "open"}));

  // A second container: the editor leaves the first one and opens in it, once.
  vau_view* b = new_view();
  ASSERT_NE(b, nullptr);
  vau_view_move_to_window(b, window_);
  vau_view_move_to_window(b, window_);
  EXPECT_EQ(editor_log(), (std::vector<std::string>{"close", "open", "close", "open"}));

  // While its instance lives, the container answers a resize with the editor's own size.
  vau_view_set_frame_size(a, 100, 100);
  EXPECT_EQ(vau_view_frame(a).width, 800.0);
  EXPECT_EQ(vau_view_frame(a).height, 600.0);
  EXPECT_EQ(props(a).idle_timer, nullptr) << "the editor does not want idling";
}

TEST_F(AuView, AClosedInstanceIsForgottenAtTheNextFrameChange) {
  // Set before the container enters the window, because that is when the idle timer is started or
  // left out.
  fake_editor_setup().wants_idle = true;
  vau_view* view = new_view();
  ASSERT_NE(view, nullptr);
  vau_view_move_to_window(view, window_);
  ASSERT_NE(props(view).idle_timer, nullptr);
  // Long enough for the idle timer to come due; its callback then runs on this thread inside the
  // drain.
  std::this_thread::sleep_for(std::chrono::milliseconds(40));
  vau_main_drain();
  EXPECT_EQ(editor_log().back(), "idle");

  // The instance goes while its container is still in a window and its timer still set. The
  // container finds out at the frame change below, where it drops the instance and the timer.
  vau_unit_dispose(unit_);
  unit_ = nullptr;
  vau_view_set_frame_size(view, 100, 100);
  EXPECT_EQ(vau_view_frame(view).width, 100.0) << "no live instance: the asked size";
  EXPECT_EQ(props(view).plugin_ctx, nullptr);
  EXPECT_EQ(props(view).idle_timer, nullptr);
  vau_view_set_frame_size(view, 120, 90);  // forgotten: nothing more to stop
  // Waits as long as the idle timer needed before, so that one left running would fire here, on a
  // closed instance.
  std::this_thread::sleep_for(std::chrono::milliseconds(40));
  vau_main_drain();
  EXPECT_EQ(vau_view_frame(view).width, 120.0);
}

TEST_F(AuView, OlderTablesAreIdledUnlessTheyCarryTheWantsIdleSlot) {
  struct Case {
    std::uint32_t version;
    bool timer;
  };
  const AuCallbacks* registered = g_callbacks;
  for (Case c : {Case{7, true}, Case{8, false}}) {
    AuCallbacks table = *registered;
    // Keeps the tag bits of the magic number and puts another version beside them. Version 7 has
    // no slot to ask whether the editor wants idling, so the container gets a timer; version 8 is
    // asked, and the fake editor says no.
    table.magic = (VARNE_AU_CALLBACKS_MAGIC & VARNE_AU_CALLBACKS_TAG_MASK) | c.version;
    vau_view* view = new_view();
    ASSERT_NE(view, nullptr);
    // Exchanged before the move into the window, where the container decides about the timer.
    props(view).callbacks = &table;
    vau_view_move_to_window(view, window_);
    EXPECT_EQ(props(view).idle_timer != nullptr, c.timer) << "version " << c.version;
    vau_view_move_to_window(view, nullptr);
    EXPECT_EQ(props(view).idle_timer, nullptr);
    // The copied table ends with this round while the view lives on until TearDown, so the pointer
    // must go back to the registered table.
    props(view).callbacks = registered;
  }
}

TEST_F(AuView, WorkAskedWhileTheEditorIsHeldIsDoneLater) {
  // A resize the editor asks while it opens waits for the next size query.
  fake_editor_setup().resize_while_opening = EditorSize{900, 700};
  vau_view* view = new_view();
  ASSERT_NE(view, nullptr);
  vau_view_move_to_window(view, window_);
  // No set_size entry yet: the editor was still being opened when it asked, so the resize was put
  // aside.
  EXPECT_EQ(editor_log(), (std::vector<std::string>{"close", "open"}));
  const AuCallbacks* table = g_callbacks;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  // The size query first carries out the waiting resize and then answers, so it returns the new
  // 900 by 700 and not the size from before.
  table->gui_get_size(context(), &width, &height);
  EXPECT_EQ(editor_log().back(), "set_size 900x700");
  EXPECT_EQ(width, 900u);
  EXPECT_EQ(height, 700u);

  // A close while the hold is taken is done when it is let go.
  auto& instance = *static_cast<AuInstance*>(context());
  {
    // The inner braces set how long the hold lasts. The close asked inside finds the editor held
    // and is only noted, as the unchanged last log entry shows; the hold's destructor then carries
    // it out at the closing brace.
    GuiHold hold = GuiHold::try_take(instance);
    ASSERT_TRUE(hold);
    table->gui_close(context());
    EXPECT_EQ(editor_log().back(), "set_size 900x700");
  }
  EXPECT_EQ(editor_log().back(), "close");
}

// A host that acts from inside a call the editor is running: a parameter gesture the editor's
// frame begins, a resize the frame asks, or the frame itself. The frames are run by the view
// surface's timer, as a host's run loop runs them.
enum class Inside { Gesture, ResizeRequest, Frame };
enum class HostAct { ReleaseContainer, CloseEditor, DestroyInstance };

class AuViewReentry : public AuView, public ::testing::WithParamInterface<std::tuple<Inside, HostAct>> {
 protected:
  void SetUp() override {
    std::string error;
    // Skips where no EGL display can be opened, since these tests need frames that really run on
    // an offscreen surface.
    if (!OffscreenGl::create(&error)) GTEST_SKIP() << "no EGL display opens: " << error;
    AuView::SetUp();
    vau_listener_add(&hear, this);
  }
  void TearDown() override {
    vau_listener_remove(&hear, this);
    AuView::TearDown();
  }

  // The host's act, once, at the first chance.
  void act_once() {
    if (!armed_) return;
    // Cleared before the act, so that a callback set off by the act itself cannot start it again.
    armed_ = false;
    switch (std::get<HostAct>(GetParam())) {
      case HostAct::ReleaseContainer:
        // Off the list before the release, so neither the end of the test nor TearDown releases it
        // a second time.
        std::erase(views_, view_);
        vau_view_release(view_);
        break;
      case HostAct::CloseEditor:
        g_callbacks->gui_close(ctx_);
        break;
      case HostAct::DestroyInstance:
        // unit_ is already null while the dispose runs, so nothing called from inside it, and no
        // later cleanup, can dispose the instance twice.
        vau_unit_dispose(std::exchange(unit_, nullptr));
        break;
    }
  }

  // Hears every event the listener is told of, but acts on the start of a gesture and only in the
  // Gesture cases. The call comes from begin_edit, so the host's act runs while the editor's frame
  // is still on the stack.
  static void hear(void* user, const vau_event* event) {
    auto* self = static_cast<AuViewReentry*>(user);
    if (event->type == VAU_EVENT_BEGIN_GESTURE &&
        std::get<Inside>(self->GetParam()) == Inside::Gesture) {
      self->act_once();
    }
  }

  vau_view* view_ = nullptr;
  void* ctx_ = nullptr;
  bool armed_ = false;
};

// Nine cases: three places inside an editor call, each with three acts. In each one the editor
// must close exactly once and leave no view or surface, although the call that led to the act
// still has to return through it.
TEST_P(AuViewReentry, TheHostActsFromInsideAnEditorCall) {
  FakeEditorSetup& setup = fake_editor_setup();
  switch (std::get<Inside>(GetParam())) {
    case Inside::Gesture:
      // begin_edit reaches the host's listener, hear, which acts before end_edit is called. The
      // frame then goes on to end_edit on an editor that was told to close.
      setup.each_frame = [](const PluginContext& context) {
        context.bridge->begin_edit(0);
        context.bridge->end_edit(0);
      };
      break;
    case Inside::ResizeRequest:
      // The request comes back to the editor as a new size, and the act happens inside that
      // set_size call, nested in the frame that asked.
      setup.each_frame = [](const PluginContext& context) {
        context.bridge->request_resize(900, 700);
      };
      setup.on_set_size = [this] { act_once(); };
      break;
    case Inside::Frame:
      setup.each_frame = [this](const PluginContext&) { act_once(); };
      break;
  }
  const std::size_t before = OffscreenShellHost::live();
  view_ = new_view();
  ASSERT_NE(view_, nullptr);
  ctx_ = context();
  vau_view_move_to_window(view_, window_);
  ASSERT_EQ(OffscreenShellHost::live(), before + 1);
  ASSERT_EQ(setup.live_frame_views, 1);
  // The close and open written while opening lie before this index, so the counts below see only
  // what the act and the cleanup add.
  const std::size_t opened = editor_log().size();
  // Armed only after the editor is open, so the act falls in a frame run by the timer and not in
  // the opening itself.
  armed_ = true;
  // Waits for the first chance to act, for 2000 turns with 2 ms of sleep in each, so at least four
  // seconds before it gives up.
  for (int i = 0; i < 2000 && armed_; ++i) {
    vau_main_drain();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_FALSE(armed_) << "the editor's frames ran";
  // Frames run on for a while (the container's, when it is still there).
  for (int i = 0; i < 10; ++i) {
    vau_main_drain();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(std::count(editor_log().begin() + opened, editor_log().end(), "close"), 1)
      << "the editor closed once";
  EXPECT_EQ(setup.live_frame_views, 0) << "the editor's view is gone";

  // The host lets go of what its act left: the list is already empty after ReleaseContainer, and
  // unit_ is null after DestroyInstance. Emptying both here also keeps TearDown from repeating it.
  for (vau_view* view : std::exchange(views_, {})) vau_view_release(view);
  if (unit_ != nullptr) vau_unit_dispose(std::exchange(unit_, nullptr));
  vau_main_drain();
  EXPECT_EQ(std::count(editor_log().begin() + opened, editor_log().end(), "close"), 1)
      << "closed once, also once the host let go of everything";
  EXPECT_EQ(OffscreenShellHost::live(), before) << "no surface left behind";
}

// The arrays are indexed by the enum values, so their order must follow Inside and HostAct.
// ResizeRequest with CloseEditor, for example, becomes ResizeRequestClosesEditor. Names are plain
// letters because GoogleTest allows no spaces or punctuation in them.
std::string reentry_case_name(const ::testing::TestParamInfo<std::tuple<Inside, HostAct>>& info) {
  constexpr const char* kInside[] = {"Gesture", "ResizeRequest", "Frame"};
  constexpr const char* kAct[] = {"ReleasesContainer", "ClosesEditor", "DestroysInstance"};
  return std::string(kInside[static_cast<int>(std::get<Inside>(info.param))]) +
         kAct[static_cast<int>(std::get<HostAct>(info.param))];
}

INSTANTIATE_TEST_SUITE_P(
    Calls, AuViewReentry,
    ::testing::Combine(::testing::Values(Inside::Gesture, Inside::ResizeRequest, Inside::Frame),
                       ::testing::Values(HostAct::ReleaseContainer, HostAct::CloseEditor,
                                         HostAct::DestroyInstance)),
    reentry_case_name);

// The window's picture once one was drawn, within ten seconds of main-queue running.
std::optional<RgbaImage> wait_for_picture(vau_window* window) {
  for (int i = 0; i < 2000; ++i) {
    vau_main_drain();
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint8_t* rgba = nullptr;
    if (vau_window_read_pixels(window, &width, &height, &rgba)) {
      // Four bytes a pixel are copied into the image, since the buffer handed out has to be freed
      // here with vau_free.
      RgbaImage image{width, height, std::vector<std::uint8_t>(rgba, rgba + width * height * 4)};
      vau_free(rgba);
      return image;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return std::nullopt;
}

bool has_red_square(const RgbaImage& image) {
  // Keeps the index below inside the picture. At a width of 200, the pixel (20, 20) starts at byte
  // (20 * 200 + 20) * 4 = 16080.
  if (image.width < 40 || image.height < 40) return false;
  const std::uint8_t* p = &image.pixels[(std::size_t{20} * image.width + 20) * 4];
  return p[0] == 255 && p[1] == 0 && p[2] == 0 && p[3] == 255;
}

// Containers of instances whose editor is the framework's own, drawing into offscreen surfaces.
class AuViewSurface : public AuView {
 protected:
  void SetUp() override {
    std::string error;
    if (!OffscreenGl::create(&error)) GTEST_SKIP() << "no EGL display opens: " << error;
    AuView::SetUp();
    // Set after the base SetUp, which clears the flag and opens unit_ with the recording editor.
    // Tests of this class therefore make their own instance with new_unit, and that one draws.
    view_test_draws = true;
  }

  // The caller disposes the unit; TearDown knows only unit_.
  vau_unit new_unit() {
    vau_unit unit = nullptr;
    const vau_component_description description{};
    EXPECT_EQ(vau_unit_new(&VarneAUFactory, &description, &unit), VAU_OK);
    return unit;
  }
};

TEST_F(AuViewSurface, EveryContainerInANewWindowLeavesNoSurfaceBehind) {
  // A host that puts a new container in a new window each time the editor is shown, and frees
  // the window first, or the instance and the container first.
  for (const bool window_first : {true, false}) {
    const std::size_t before = OffscreenShellHost::live();
    for (int i = 0; i < 20; ++i) {
      vau_unit unit = new_unit();
      // Not added to views_, since each round releases its own view.
      vau_view* view = factory_->view_for_unit(unit, 0, 0);
      ASSERT_NE(view, nullptr);
      vau_window* window = vau_window_new();
      vau_view_move_to_window(view, window);
      vau_main_drain();
      // Exactly one more than at the start in each of the 20 rounds, so a surface left by an
      // earlier round fails here at once.
      ASSERT_EQ(OffscreenShellHost::live(), before + 1) << "the editor has a surface";
      if (window_first) {
        vau_window_free(window);
        vau_view_release(view);
        vau_unit_dispose(unit);
      } else {
        vau_unit_dispose(unit);
        vau_view_release(view);
        vau_window_free(window);
      }
      // Runs what the cleanup queued before the surfaces are counted again.
      vau_main_drain();
    }
    EXPECT_EQ(OffscreenShellHost::live(), before) << (window_first ? "window first" : "window last");
  }
}

TEST_F(AuViewSurface, AContainerMovedToAnotherWindowDrawsThere) {
  vau_unit unit = new_unit();
  vau_view* view = factory_->view_for_unit(unit, 0, 0);
  ASSERT_NE(view, nullptr);
  views_.push_back(view);
  vau_view_move_to_window(view, window_);
  std::optional<RgbaImage> first = wait_for_picture(window_);
  ASSERT_TRUE(first);
  EXPECT_TRUE(has_red_square(*first));

  vau_window* other = vau_window_new();
  vau_view_move_to_window(view, nullptr);
  vau_view_move_to_window(view, other);
  std::optional<RgbaImage> moved = wait_for_picture(other);
  ASSERT_TRUE(moved) << "the editor went with its container";
  // Written before the size and colour checks, so the picture is there to look at when one of them
  // fails.
  save_png(std::filesystem::path(VARNE_AU_VIEW_TEST_OUTPUT_DIR) / "moved-container.png",
           moved->pixels, moved->width, moved->height);
  EXPECT_EQ(moved->width, 200u);
  EXPECT_EQ(moved->height, 120u);
  EXPECT_TRUE(has_red_square(*moved));
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint8_t* rgba = nullptr;
  EXPECT_FALSE(vau_window_read_pixels(window_, &width, &height, &rgba)) << "the old window is empty";

  // Out of the window before that window is freed. The view itself stays in views_ and is released
  // by TearDown, after its instance is gone.
  vau_view_move_to_window(view, nullptr);
  vau_window_free(other);
  vau_unit_dispose(unit);
}

TEST_F(AuViewSurface, ReleasingAnEarlierContainerLeavesTheEditorInTheLaterOne) {
  const std::size_t before = OffscreenShellHost::live();
  vau_unit unit = new_unit();
  vau_view* first = factory_->view_for_unit(unit, 0, 0);
  vau_view* second = factory_->view_for_unit(unit, 0, 0);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  vau_window* other = vau_window_new();
  vau_view_move_to_window(first, window_);
  vau_view_move_to_window(second, other);  // the editor leaves the first container
  ASSERT_TRUE(wait_for_picture(other));

  vau_view_move_to_window(first, nullptr);
  vau_view_release(first);
  // Of the two containers only the second still has a surface. Releasing the first must not close
  // the editor, which belongs to the same instance but has moved on.
  EXPECT_EQ(OffscreenShellHost::live(), before + 1) << "the first surface went with its container";
  // Frames run on in the second window, whose editor is still open there.
  for (int i = 0; i < 5; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    vau_main_drain();
  }
  std::optional<RgbaImage> later = wait_for_picture(other);
  ASSERT_TRUE(later);
  EXPECT_TRUE(has_red_square(*later));

  // Nothing here is in views_, so the test undoes it all itself, with the window freed last; the
  // drain then lets queued work end before the final count.
  vau_view_move_to_window(second, nullptr);
  vau_view_release(second);
  vau_unit_dispose(unit);
  vau_window_free(other);
  vau_main_drain();
  EXPECT_EQ(OffscreenShellHost::live(), before);
}

}  // namespace
}  // namespace varne::au
