/*
 * Tests the life of a UiEditor: its size, limits and scale, and what each opened window receives.
 * FakeShell stands in for the window system and owns the views, while RecordingUi notes the
 * editor's calls in a Calls record that the test can read. Opening runs from the editor through
 * the shell's open_child to the handler builder, which produces a UiWindowHandler. The fixture's
 * open() passes a host context with a parameter set of its own, so tests can tell the editor's
 * data from the host's.
 */
#include "framework/ui/ui_editor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <vector>

#include "framework/params/testing/test_params.h"
#include "framework/ui/gui/child_shell.h"
#include "framework/ui/ui_window_handler.h"
#include "framework/utils/panic.h"

namespace varne {
namespace {

using testing::TestParams;

// Keeps child views of its own, in no window, and their handlers.
class FakeShell final : public ChildShell {
 public:
  ShellView* open_child(const ParentWindow& parent, const ChildViewOptions& options,
                        const HandlerBuilder& build) override {
    // Checked before anything is stored, so a parent of the wrong kind leaves the shell unchanged.
    parent.require_shell_view();
    last_options = options;
    auto view = std::make_unique<ShellView>(
        ShellView::Frame{0, 0, double(options.width), double(options.height)});
    // The view is added only after build returns. If build throws, the unique_ptr destroys the
    // view and the list stays as it was.
    view->set_handler(build(*view));
    views.push_back(std::move(view));
    return views.back().get();
  }
  // Destroys the view, so pointers to it or its handler are dead afterwards. The counter rises
  // even if no view matched.
  void close_child(ShellView* view) override {
    std::erase_if(views, [view](const auto& v) { return v.get() == view; });
    ++closed;
  }
  // The cast is unchecked: it holds as long as the views are opened by a UiEditor. An index past
  // the end throws.
  UiWindowHandler& handler(std::size_t i) {
    return *static_cast<UiWindowHandler*>(views.at(i)->handler());
  }

  std::vector<std::unique_ptr<ShellView>> views;
  ChildViewOptions last_options;
  int closed = 0;
};

// Lives outside the RecordingUi, which the editor owns, so a test can read the counts without
// reaching into the editor. It must outlive that editor.
struct Calls {
  int opened = 0;
  int state_changed = 0;
  bool throw_on_open = false;
  std::shared_ptr<TestParams> seen_params;
};

class RecordingUi final : public EditorUi<TestParams> {
 public:
  explicit RecordingUi(Calls& calls) : calls_(calls) {}
  void ui(Ui&, const BasicPluginContext<TestParams>&) override {}
  void opened(const BasicPluginContext<TestParams>& context) override {
    // Counted before the throw, so a failed open is included in the total.
    ++calls_.opened;
    calls_.seen_params = context.params;
    if (calls_.throw_on_open) throw std::runtime_error("open failed");
  }
  void state_changed(const BasicPluginContext<TestParams>&) override { ++calls_.state_changed; }

 private:
  Calls& calls_;
};

class UiEditorTest : public ::testing::Test {
 protected:
  UiEditorTest()
      : params(std::make_shared<TestParams>(
            std::vector<FloatParam>{TestParams::linear(1, "a", 0.0, 1.0, 0.25),
                                    TestParams::linear(2, "b", 0.0, 4.0, 1.0)})),
        editor(UiEditor::with_ui(params, 640, 480, std::make_unique<RecordingUi>(calls))) {
    editor->set_shell(&shell);
  }

  void open() {
    // The host side gets an empty parameter set, unlike the editor's own with ids 1 and 2.
    editor->open(ParentWindow::shell(&parent), for_test_params(std::make_shared<TestParams>()));
  }

  // The order of these members matters: calls and params are used to build the editor, and the
  // editor is destroyed first, while the shell it points to still exists.
  Calls calls;
  std::shared_ptr<TestParams> params;
  FakeShell shell;
  ShellView parent;
  std::unique_ptr<UiEditor> editor;
};

TEST_F(UiEditorTest, StartsClosedWithItsSizeAndDefaults) {
  EXPECT_EQ(editor->size(), std::pair(640u, 480u));
  EXPECT_EQ(editor->size_cell(), pack_size(640, 480));
  EXPECT_FALSE(editor->can_resize());
  EXPECT_EQ(editor->min_size(), std::pair(1u, 1u));
  // 4294967295 is the largest 32-bit value, so by default there is no real upper limit.
  EXPECT_EQ(editor->max_size(), std::pair(4294967295u, 4294967295u));
  EXPECT_FALSE(editor->aspect_ratio());
  EXPECT_FALSE(editor->window());
  EXPECT_FALSE(editor->context());
}

TEST_F(UiEditorTest, SetSizeRefusesAZeroSide) {
  EXPECT_FALSE(editor->set_size(0, 300));
  EXPECT_FALSE(editor->set_size(300, 0));
  EXPECT_EQ(editor->size(), std::pair(640u, 480u));
  // A refused size must leave the packed cell alone too, not just size().
  EXPECT_EQ(editor->size_cell(), pack_size(640, 480));
  EXPECT_TRUE(editor->set_size(800, 600));
  EXPECT_EQ(editor->size(), std::pair(800u, 600u));
  EXPECT_EQ(editor->size_cell(), pack_size(800, 600));
}

TEST_F(UiEditorTest, StateChangedReachesTheUiOnlyOnceOpenedEvenAfterClose) {
  // Before the first open the call must not reach the UI.
  editor->state_changed();
  EXPECT_EQ(calls.state_changed, 0);
  open();
  editor->close();
  EXPECT_EQ(shell.closed, 1);
  EXPECT_FALSE(editor->window());
  editor->state_changed();
  // One call, from after the close: having been opened once is enough.
  EXPECT_EQ(calls.state_changed, 1);
}

TEST_F(UiEditorTest, OpenHandsTheWindowAFreshStateEachTime) {
  open();
  EXPECT_EQ(calls.opened, 1);
  EXPECT_EQ(calls.seen_params, params);  // the editor's own set, not the host's
  // Opening empties the size cell, since the new window already starts at the current size.
  EXPECT_EQ(editor->size_cell(), 0u);
  EXPECT_EQ(shell.last_options.title, "varne-ui");
  EXPECT_EQ(shell.last_options.width, 640u);
  UiWindowHandler& first = shell.handler(0);
  EXPECT_EQ(first.param_ids, (std::vector<std::uint32_t>{1, 2}));
  // Values come through the host's bridge, whose set knows neither id.
  EXPECT_EQ(first.param_values, (std::vector<double>{0.5, 0.5}));
  // Not resizable: the size is both limits.
  EXPECT_EQ(first.min_size, std::pair(640u, 480u));
  EXPECT_EQ(first.max_size, std::pair(640u, 480u));
  EXPECT_EQ(first.current_size, std::pair(640u, 480u));
  EXPECT_TRUE(first.dirty);
  ASSERT_TRUE(first.toolkit_context->fonts());

  editor->set_size(700, 500);
  // Holding the old context keeps its address in use, so the new one cannot land there and pass
  // for the same. The reference named first dies with its view in the next open().
  const auto first_toolkit = first.toolkit_context;  // kept alive to compare
  open();  // the earlier view is closed: one view at a time
  EXPECT_EQ(calls.opened, 2);
  EXPECT_EQ(shell.closed, 1);
  EXPECT_EQ(editor->size_cell(), 0u);
  ASSERT_EQ(shell.views.size(), 1u);
  EXPECT_EQ(editor->window(), shell.views.at(0).get());
  EXPECT_NE(shell.handler(0).toolkit_context, first_toolkit);
  // The size set while the first window was open carries over to the next one.
  EXPECT_EQ(shell.handler(0).current_size, std::pair(700u, 500u));
}

TEST_F(UiEditorTest, ResizableEditorPassesItsLimits) {
  editor->set_resizable(true);
  editor->set_min_size(320, 200);
  editor->set_max_size(1280, 960);
  editor->set_aspect(Aspect{4, 3});
  open();
  EXPECT_EQ(shell.handler(0).min_size, std::pair(320u, 200u));
  EXPECT_EQ(shell.handler(0).max_size, std::pair(1280u, 960u));
  EXPECT_EQ(shell.handler(0).aspect, Aspect(4, 3));
}

TEST_F(UiEditorTest, AFailingOpenedPropagatesAndTheNextOpenWorks) {
  calls.throw_on_open = true;
  EXPECT_THROW(open(), std::runtime_error);
  // The exception passes through the shell's builder, so no half-built view may remain.
  EXPECT_TRUE(shell.views.empty());
  calls.throw_on_open = false;
  open();
  // Two, because the failed attempt counted as well.
  EXPECT_EQ(calls.opened, 2);
  EXPECT_EQ(shell.views.size(), 1u);
}

TEST_F(UiEditorTest, ScaleFollowsTheParentAndRefusesBadValues) {
  editor->set_scale_factor(3.0);
  EXPECT_EQ(editor->scale().get(), 3.0);
  editor->set_scale_factor(-1.0);
  // A negative factor is ignored and the last good value stays.
  EXPECT_EQ(editor->scale().get(), 3.0);
}

TEST(UiEditor, AParentOfAnotherKindIsAProgrammingError) {
  Calls calls;
  auto params = std::make_shared<TestParams>();
  auto editor = UiEditor::with_ui(params, 100, 100, std::make_unique<RecordingUi>(calls));
  // Only the address is used, as a handle that does not belong to a shell view.
  int native = 0;
  try {
    editor->open(ParentWindow::foreign(&native), for_test_params(params));
    ADD_FAILURE() << "no panic";
  } catch (const Panic& e) {
    EXPECT_STREQ(e.what(), "Not a macOS window");
  }
}

}  // namespace
}  // namespace varne
