#include "framework/standalone/standalone_handler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/standalone/keyboard.h"
#include "framework/standalone/tests/window_fakes.h"
#include "framework/ui/gui/testing/fake_shell_window.h"

namespace dobrix::varne_standalone::windowed {
namespace {

using testing::FakeEditor;
using testing::FakeInput;
using testing::FakeOutput;
using testing::FakeWindow;

// A window handler over fakes: a 400 × 300 editor (limits 100 × 80 to 2000 × 1500) in a window
// whose content the test sets.
struct Rig {
  varne::testing::FakeShellWindow shell{400, 300 + kStripHeight};
  FakeWindow window;
  std::shared_ptr<FakeOutput> output = std::make_shared<FakeOutput>();
  std::shared_ptr<FakeInput> input = std::make_shared<FakeInput>();
  std::unique_ptr<StandaloneHandler> handler;
  FakeEditor* editor = nullptr;

  explicit Rig(bool keyboard_on = true) {
    handler = std::make_unique<StandaloneHandler>(Transport(120.0, 48000.0));
    auto e = std::make_unique<FakeEditor>();
    editor = e.get();
    handler->plugin_editor = std::move(e);
    handler->input = input;
    handler->output = output;
    handler->resize_request = std::make_shared<ResizeRequest>(0);
    handler->midi_queue = midi::make_midi_queue();
    handler->keyboard_enabled = std::make_shared<KeyboardSwitch>(keyboard_on);
    handler->window = &window;
    handler->last_size = editor->size();
    handler->min_limit = editor->min_size();
    handler->max_limit = editor->max_size();
    window.content = Size{400, 300 + kStripHeight};
  }

  varne::EventAnswer key(const std::string& code, varne::KeyAction action, bool ctrl = false,
                         bool shift = false) {
    varne::KeyInput event;
    event.code = code;
    event.action = action;
    event.modifiers.ctrl = ctrl;
    event.modifiers.shift = shift;
    return handler->on_event(shell.content(), event);
  }

  std::vector<midi::MidiEvent> drain() {
    std::vector<midi::MidiEvent> out;
    while (auto e = handler->midi_queue->pop()) out.push_back(*e);
    return out;
  }
};

midi::MidiEvent on(std::uint8_t note) { return {varne::NoteOn{0, 0, note, 102}, 0}; }
midi::MidiEvent off(std::uint8_t note) { return {varne::NoteOff{0, 0, note, 0}, 0}; }

TEST(StandaloneKeyboard, KeysPlayNotesAndDriveTheHost) {
  using varne::KeyAction;
  constexpr auto kPress = KeyAction::Press;
  constexpr auto kRelease = KeyAction::Release;
  constexpr auto kRepeat = KeyAction::Repeat;
  struct Step {
    std::string name;
    std::string code;
    KeyAction action;
    bool ctrl;
    bool handled;
    std::vector<midi::MidiEvent> notes;
    std::int8_t octave;
  };
  const std::vector<Step> steps = {
      {"held A", "KeyA", kPress, false, true, {on(48)}, 0},
      {"A repeats", "KeyA", kRepeat, false, true, {}, 0},
      {"Ctrl+S repeats", "KeyS", kRepeat, true, true, {}, 0},
      {"A released", "KeyA", kRelease, false, true, {off(48)}, 0},
      {"A again", "KeyA", kPress, false, true, {on(48)}, 0},
      {"X", "KeyX", kPress, false, true, {}, 1},
      {"A released an octave up", "KeyA", kRelease, false, true, {off(60)}, 1},
      {"X 2", "KeyX", kPress, false, true, {}, 2},
      {"X 3", "KeyX", kPress, false, true, {}, 3},
      {"X 4 stays", "KeyX", kPress, false, true, {}, 3},
      {"semicolon at 3", "Semicolon", kPress, false, true, {on(100)}, 3},
      {"Q plays nothing", "KeyQ", kPress, false, false, {}, 3},
  };
  Rig rig;
  for (const Step& s : steps) {
    EXPECT_EQ(rig.key(s.code, s.action, s.ctrl) == varne::EventAnswer::Captured, s.handled)
        << s.name;
    EXPECT_EQ(rig.drain(), s.notes) << s.name;
    EXPECT_EQ(rig.handler->octave, s.octave) << s.name;
  }
  rig.handler->octave = -3;
  rig.key("KeyZ", kPress);
  EXPECT_EQ(rig.handler->octave, -3);

  EXPECT_EQ(keyboard::code_to_midi_note("KeyA", -3), 12);
  EXPECT_EQ(keyboard::code_to_midi_note("Semicolon", 3), 100);
  EXPECT_EQ(keyboard::code_to_midi_note("Space", 0), std::nullopt);
}

TEST(StandaloneKeyboard, WithTheKeyboardOffOnlyHostKeysAct) {
  using varne::KeyAction;
  Rig rig(false);
  for (const char* code : {"KeyA", "KeyX", "KeyZ", "KeyS", "KeyI"}) {
    EXPECT_EQ(rig.key(code, KeyAction::Press), varne::EventAnswer::Ignored) << code;
  }
  // Ctrl+I is the microphone's only for a plug-in with inputs.
  EXPECT_EQ(rig.key("KeyI", KeyAction::Press, true), varne::EventAnswer::Ignored);
  EXPECT_EQ(rig.handler->octave, 0);
  EXPECT_TRUE(rig.drain().empty());

  EXPECT_EQ(rig.key("Space", KeyAction::Press, true), varne::EventAnswer::Captured);
  EXPECT_TRUE(rig.handler->transport.is_playing());
  EXPECT_EQ(rig.key("KeyS", KeyAction::Press, true), varne::EventAnswer::Captured);
  EXPECT_EQ(rig.key("KeyS", KeyAction::Press, true, true), varne::EventAnswer::Captured);
  EXPECT_EQ(rig.key("KeyO", KeyAction::Press, true), varne::EventAnswer::Captured);
  EXPECT_EQ(rig.key("KeyO", KeyAction::Release, true), varne::EventAnswer::Captured);
  EXPECT_FALSE(rig.output->enabled);
  EXPECT_EQ(rig.key("KeyK", KeyAction::Press, true), varne::EventAnswer::Captured);
  EXPECT_EQ(rig.key("KeyK", KeyAction::Release, true), varne::EventAnswer::Captured);
  EXPECT_TRUE(rig.handler->keyboard_enabled->load());
  EXPECT_EQ(rig.key("KeyA", KeyAction::Press), varne::EventAnswer::Captured);
  EXPECT_EQ(rig.drain(), std::vector<midi::MidiEvent>{on(48)});

  rig.handler->has_inputs = true;
  EXPECT_EQ(rig.key("KeyI", KeyAction::Press, true), varne::EventAnswer::Captured);
  EXPECT_EQ(rig.input->requests, std::vector<bool>{true});
}

TEST(StandaloneResize, RequestsAndWindowSizesReachTheEditor) {
  // A refused request changes nothing.
  Rig rig;
  auto runtime = std::make_shared<RuntimeLock>();
  varne::PluginContext context =
      synthesize_editor_context(runtime, Transport(120.0, 48000.0), std::make_shared<StateQueue>(1),
                                rig.handler->resize_request);
  EXPECT_FALSE(context.bridge->request_resize(0, 500));
  EXPECT_EQ(rig.handler->resize_request->load(), 0u);
  rig.handler->on_frame(rig.shell.content());
  EXPECT_TRUE(rig.window.resizes.empty());
  EXPECT_TRUE(rig.editor->asked.empty());

  // An accepted one resizes the window below the strip and the editor.
  EXPECT_TRUE(context.bridge->request_resize(500, 400));
  rig.handler->on_frame(rig.shell.content());
  EXPECT_EQ(rig.window.resizes, (std::vector<Size>{{500, 400 + kStripHeight}}));
  EXPECT_EQ(rig.editor->current, (varne::EditorSize{500, 400}));
  EXPECT_EQ(rig.handler->last_size, (Size{500, 400}));

  // A window dragged below the minimum goes back to it.
  rig.window.content = Size{50, 30 + kStripHeight};
  rig.handler->on_frame(rig.shell.content());
  EXPECT_EQ(rig.window.resizes.back(), (Size{100, 80 + kStripHeight}));
  EXPECT_EQ(rig.editor->current, (varne::EditorSize{100, 80}));

  // No content size (or none below the strip): the size step is skipped.
  std::size_t asked = rig.editor->asked.size();
  for (std::optional<Size> content : {std::optional<Size>{}, std::optional<Size>{{300, 10}}}) {
    rig.window.content = content;
    rig.handler->on_frame(rig.shell.content());
  }
  EXPECT_EQ(rig.editor->asked.size(), asked);
}

TEST(StandaloneResize, TheEditorsSnappedSizeWins) {
  Rig rig;
  rig.editor->snap = true;
  varne::Resized event{0, 0, 1234, 2 * (567 + kStripHeight), 2.0};
  rig.handler->on_event(rig.shell.content(), event);
  EXPECT_EQ(rig.editor->asked.back(), (varne::EditorSize{617, 567}));
  EXPECT_EQ(rig.handler->last_size, (Size{610, 560}));
  EXPECT_EQ(rig.window.resizes.back(), (Size{610, 560 + kStripHeight}));

  // The same size again changes nothing; a scale of 0 takes the physical size.
  std::size_t asked = rig.editor->asked.size();
  rig.handler->on_event(rig.shell.content(), varne::Resized{0, 0, 610, 560 + kStripHeight, 0.0});
  EXPECT_EQ(rig.editor->asked.size(), asked);
  EXPECT_EQ(logical_side(5, 2.0), 3u);  // halves away from zero
  EXPECT_EQ(logical_side(0, 2.0), 0u);
}

TEST(StandaloneResize, TheEditorOpensInTheFirstCallbackThatFindsItsArea) {
  Rig rig;
  auto area = std::make_unique<varne::ShellView>(varne::ShellView::Frame{0, 20, 400, 300});
  varne::ShellView* area_view = area.get();
  rig.handler->pending_open.emplace(area_view, varne::PluginContext{});
  rig.handler->on_frame(rig.shell.content());
  EXPECT_EQ(rig.editor->opened, 0);  // the area is in no window yet
  EXPECT_TRUE(rig.editor->idles.empty());
  rig.shell.content().add_child(std::move(area));
  rig.handler->area = area_view;
  rig.handler->on_frame(rig.shell.content());
  rig.handler->on_frame(rig.shell.content());
  EXPECT_EQ(rig.editor->opened, 1);
  ASSERT_EQ(rig.editor->idles.size(), 2u);
  EXPECT_EQ(rig.editor->idles[0], std::chrono::nanoseconds(0));
  EXPECT_LE(rig.editor->idles[1], std::chrono::milliseconds(100));
}

}  // namespace
}  // namespace dobrix::varne_standalone::windowed
