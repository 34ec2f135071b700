/*
 * Sends shell events through a window handler and checks two things: the answer the host gets, and
 * what is queued for the toolkit. Claims, an open popup or a focused text field decide whether a
 * key is kept, and kept input waits in `pending_events` until a tick runs a pass. The large table
 * checks answers and queue without running passes between its events; the later tests tick the
 * window and look at what ImGui sees. State set up on the toolkit context has to be there before
 * the event it should affect.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "framework/ui/context_scope.h"
#include "framework/ui/tests/window_fixture.h"
#include "imgui_internal.h"

namespace varne {
namespace {

using namespace std::chrono_literals;
using testing::WindowFixture;

// `value` is what the key yields in the user's layout and `code` is its place on the keyboard.
// Some cases let them disagree, such as "ö" at "Semicolon".
KeyInput key(std::string value, std::string code, KeyAction action, KeyModifiers mods = {},
             std::string text = "") {
  return KeyInput{std::move(value), std::move(code), action, mods, std::move(text)};
}

constexpr KeyModifiers kShift{true, false, false, false};
constexpr KeyModifiers kCtrl{false, true, false, false};
constexpr KeyModifiers kAlt{false, false, true, false};

void claim(UiWindowHandler& h, std::vector<UiKey> keys) { h.toolkit_context->claim_keys(keys); }

// Opens the popup within a pass of its own, so that it is already open when the next event is
// sent. ImGui wants EndPopup only after a BeginPopup that returned true.
void open_popup(WindowFixture& f) {
  PassInput input;
  run_pass(*f.handler->toolkit_context, std::move(input), [](Ui&) {
    ImGui::OpenPopup("menu");
    if (ImGui::BeginPopup("menu")) ImGui::EndPopup();
  });
}

// Leaves a text field with keyboard focus. ImGui serves a focus request over several frames, so
// the pass is repeated with the time moving on by 0.02 each round.
void focus_text_field(WindowFixture& f) {
  static char text[16] = "";
  for (int pass = 0; pass < 6; ++pass) {
    PassInput input;
    input.time = pass * 0.02;
    run_pass(*f.handler->toolkit_context, std::move(input), [](Ui&) {
      ImGui::SetKeyboardFocusHere();
      ImGui::InputText("##field", text, sizeof text);
    });
  }
  ContextScope scope(f.handler->toolkit_context->imgui());
  // Confirms that the field really asks for text, else the cases built on it would test nothing. A
  // failed ASSERT leaves this helper but not the test that called it.
  ASSERT_EQ(ImGui::GetCurrentContext()->WantTextInputNextFrame, 1);
}

// Marks a path as one the UI will not take, by leaving it in the context's temporary memory under
// the id used for refusals.
void refuse(WindowFixture& f, const std::filesystem::path& path) {
  f.handler->toolkit_context->insert_temp(memory_id("varne-ui.refuse-drop"), path);
}

// One step of a case: an event with the answer it must get, or something done between events.
struct Send {
  ShellEvent event;
  EventAnswer answer;
};
using Action = std::function<void(WindowFixture&)>;
using Step = std::variant<Send, Action>;

// A scenario run from top to bottom on a window of its own. The name goes into the failure
// message.
struct InputCase {
  std::string name;
  std::vector<Step> steps;
  // The events the handler queued for the next pass.
  std::vector<std::string> queued;
};

// Shortens an event to text that can be compared and printed: a repeated press of J gives "J
// repeat". Coordinates are cut to whole numbers and modifiers are left out, so the table does not
// check either in full.
std::string describe(const UiEvent& event) {
  if (const auto* k = std::get_if<KeyEvent>(&event)) {
    return std::string(key_name(k->key)) + (k->pressed ? (k->repeat ? " repeat" : " down") : " up");
  }
  if (const auto* t = std::get_if<TextInput>(&event)) return "text " + t->utf8;
  if (const auto* w = std::get_if<Wheel>(&event)) {
    return "wheel " + std::to_string(int(w->dx)) + "," + std::to_string(int(w->dy));
  }
  if (const auto* m = std::get_if<PointerMoved>(&event)) {
    return "move " + std::to_string(int(m->x)) + "," + std::to_string(int(m->y));
  }
  if (std::holds_alternative<PointerGone>(event)) return "gone";
  if (std::holds_alternative<FocusLost>(event)) return "focus lost";
  if (const auto* b = std::get_if<PointerButton>(&event)) {
    return "button " + std::to_string(b->button) + (b->pressed ? " down" : " up");
  }
  // An event kind without a branch above still shows up in the comparison, so it cannot slip into
  // the queue unnoticed.
  return "other";
}

TEST(EditorInput, KeysPointerAndDropsFollowTheClaims) {
  const auto C = EventAnswer::Captured;
  const auto I = EventAnswer::Ignored;
  const auto A = EventAnswer::AcceptDropCopy;
  const std::vector<std::filesystem::path> three = {"/tmp/a.wav", "/tmp/b.wav", "/tmp/c.wav"};
  // Builds a step that checks how many files were dropped. `n` is captured by value because the
  // step runs long after this call has returned.
  auto dropped = [](std::size_t n) {
    return Action([n](WindowFixture& f) { EXPECT_EQ(f.handler->dropped_files.size(), n); });
  };
  // The text of a press is queued ahead of its key, so "j" gives "text j" and then "J down".
  // Captured does not imply queued: Shift and F13 in a text field, or the Other mouse button, are
  // kept from the host yet leave nothing in the queue. A refused first file still gets
  // AcceptDropCopy on DragEntered and is turned down from the next drag event on, and even a
  // refused drop moves the pointer to its point.
  const std::vector<InputCase> cases = {
      {"an unclaimed key stays with the host, even after a later claim",
       {Send{key("j", "KeyJ", KeyAction::Press), I},
        Action([](WindowFixture& f) { claim(*f.handler, {UiKey::J}); }),
        Send{key("j", "KeyJ", KeyAction::Repeat), I},
        Send{key("j", "KeyJ", KeyAction::Release), I}},
       {}},
      {"a claimed key's release follows its press after the claim is gone",
       {Action([](WindowFixture& f) { claim(*f.handler, {UiKey::J}); }),
        Send{key("j", "KeyJ", KeyAction::Press, {}, "j"), C},
        Action([](WindowFixture& f) { f.handler->toolkit_context->clear_claims(); }),
        Send{key("j", "KeyJ", KeyAction::Release), C}},
       {"text j", "J down", "J up"}},
      {"an open popup keeps unclaimed keys unless Ctrl or Alt is held",
       {Action(open_popup), Send{key("Escape", "Escape", KeyAction::Press), C},
        Send{key("Escape", "Escape", KeyAction::Release), C},
        Send{key("Escape", "Escape", KeyAction::Press, kCtrl), I},
        Send{key("a", "KeyA", KeyAction::Press, kAlt, "å"), I}},
       {"Escape down", "Escape up"}},
      {"a focused text field keeps every key, with or without a toolkit key",
       {Action(focus_text_field), Send{key("Shift", "ShiftLeft", KeyAction::Press), C},
        Send{key("A", "KeyA", KeyAction::Press, kShift, "A"), C},
        Send{key("a", "KeyA", KeyAction::Release, kShift), C},
        Send{key("Shift", "ShiftLeft", KeyAction::Release), C},
        Send{key("F13", "F13", KeyAction::Press), C}},
       {"text A", "A down", "A up"}},
      {"Alt types its character, Ctrl types nothing, control characters are skipped",
       {Action(focus_text_field), Send{key("a", "KeyA", KeyAction::Press, kAlt, "å"), C},
        Send{key("a", "KeyA", KeyAction::Release, kAlt), C},
        Send{key("a", "KeyA", KeyAction::Press, kCtrl, "a"), C},
        Send{key("a", "KeyA", KeyAction::Release, kCtrl), C},
        Send{key("Tab", "Tab", KeyAction::Press, {}, "\t\x7f"), C}},
       {"text å", "A down", "A up", "A down", "A up", "Tab down"}},
      {"a claimed key is kept with Shift and given to the host with Ctrl",
       {Action([](WindowFixture& f) { claim(*f.handler, {UiKey::J}); }),
        Send{key("J", "KeyJ", KeyAction::Press, kShift, "J"), C},
        Send{key("J", "KeyJ", KeyAction::Release, kShift), C},
        Send{key("j", "KeyJ", KeyAction::Press, kCtrl), I},
        Send{key("j", "KeyJ", KeyAction::Release, kCtrl), I}},
       {"text J", "J down", "J up"}},
      {"keys are found by their character, else by their position",
       {Action([](WindowFixture& f) {
          // Neither "ö" nor "&" names a key, so the codes Semicolon and Digit1 decide and both
          // claims match.
          claim(*f.handler, {UiKey::Semicolon, UiKey::Num1});
        }),
        Send{key("ö", "Semicolon", KeyAction::Press), C},
        Send{key("&", "Digit1", KeyAction::Press), C}},
       {"Semicolon down", "1 down"}},
      {"after a focus loss a kept key's release goes to the host",
       {Action([](WindowFixture& f) { claim(*f.handler, {UiKey::J}); }),
        Send{key("j", "KeyJ", KeyAction::Press), C}, Send{Unfocused{}, I},
        Send{key("j", "KeyJ", KeyAction::Release), I}},
       {"J down", "focus lost"}},
      {"wheel lines are 20 points, pixels stay",
       {Send{MouseWheel{0, 3, WheelUnit::Lines, {}}, C},
        Send{MouseWheel{-2, 3, WheelUnit::Pixels, {}}, C}},
       {"wheel 0,60", "wheel -2,3"}},
      {"buttons press at the pointer; the pointer leaving queues gone",
       {Send{MouseMoved{12, 7}, C}, Send{MouseButton{MouseButtonId::Right, true, {}}, C},
        Send{MouseButton{MouseButtonId::Other, true, {}}, C}, Send{MouseEntered{}, I},
        Send{MouseLeft{}, C}},
       {"move 12,7", "button 1 down", "gone"}},
      {"a refused first file drops nothing",
       {Action([three](WindowFixture& f) { refuse(f, three[0]); }),
        Send{DragEntered{5, 5, {three}, {}}, A}, Send{DragMoved{6, 6, {three}, {}}, I},
        Send{Dropped{6, 6, {three}, {}}, I}, dropped(0)},
       {"move 5,5", "move 6,6"}},
      {"only the first file is asked about",
       {Action([three](WindowFixture& f) { refuse(f, "/tmp/./b.wav"); }),
        Send{DragEntered{5, 5, {three}, {}}, A}, Send{Dropped{6, 6, {three}, {}}, A}, dropped(3)},
       {"move 5,5", "move 6,6"}},
      {"a drag without files is refused; leaving forgets the hovered files",
       {Send{DragEntered{5, 5, {}, {}}, I}, Send{DragEntered{5, 5, {three}, {}}, A},
        Send{DragMoved{8, 9, {}, {}}, A}, Send{MouseLeft{}, C}, Send{DragLeft{}, I},
        Action([](WindowFixture& f) { EXPECT_TRUE(f.handler->hovered_files.empty()); })},
       {"move 5,5", "move 8,9", "gone"}},
  };
  for (const InputCase& c : cases) {
    // A new window for each case keeps claims, held keys and hovered files from leaking into the
    // next one.
    WindowFixture f;
    f.view->set_frame({100, 0, 640, 480});  // drag positions are in the window's points
    // Throws away whatever the setup queued, so the final comparison sees the case's own events
    // alone.
    f.handler->pending_events.clear();
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      if (const auto* send = std::get_if<Send>(&c.steps[i])) {
        // The table is const, so the position is shifted on a copy.
        ShellEvent event = send->event;
        // Drag positions are given in the view here; the window's are 100 points to the right.
        std::visit(
            [](auto& e) {
              // Events with a `data` member are the ones given in window points. A drag at x 5 is
              // sent as 105 and, with the view starting at 100, is queued as "move 5,5";
              // MouseMoved{12, 7} goes out unchanged.
              if constexpr (requires { e.data; }) e.x += 100;
            },
            event);
        EXPECT_EQ(f.send(event), send->answer) << c.name << ", step " << i;
      } else {
        std::get<Action>(c.steps[i])(f);
      }
    }
    std::vector<std::string> queued;
    for (const UiEvent& event : f.handler->pending_events) queued.push_back(describe(event));
    EXPECT_EQ(queued, c.queued) << c.name;
  }
}

// The character wins when it names a key: "q" at KeyA is Q. When it does not, as with "!" at
// Digit1, the position gives Num1. Shift has no UiKey at all, so callers must cope with an empty
// result.
TEST(EditorInput, KeysAreNamedByTheirTextElseByTheirPosition) {
  struct KeyCase {
    std::string_view key;
    std::string_view code;
    std::optional<UiKey> expected;
  };
  const std::vector<KeyCase> cases = {
      {"a", "KeyA", UiKey::A},
      {"A", "KeyA", UiKey::A},
      {"q", "KeyA", UiKey::Q},
      {"ö", "Semicolon", UiKey::Semicolon},
      {"!", "Digit1", UiKey::Num1},
      {"7", "Numpad7", UiKey::Num7},
      {"ArrowUp", "ArrowUp", UiKey::ArrowUp},
      {"Escape", "Escape", UiKey::Escape},
      {" ", "Space", UiKey::Space},
      {"Enter", "NumpadEnter", UiKey::Enter},
      {"=", "Equal", UiKey::Equals},
      {"ü", "BracketLeft", UiKey::LeftBracket},
      {"F12", "F12", UiKey::F12},
      {"Shift", "ShiftLeft", std::nullopt},
      {"Unidentified", "Unidentified", std::nullopt},
  };
  for (const KeyCase& c : cases) {
    EXPECT_EQ(ui_key_of(c.key, c.code), c.expected) << c.key << " " << c.code;
  }
}

// Claims add up across calls, and a repeated key keeps its first place: A, B, A followed by B, C
// gives A, B, C. Clearing removes them all at once.
TEST(EditorInput, ClaimKeysIgnoresDuplicates) {
  auto context = new_ui_context();
  std::vector<UiKey> first = {UiKey::A, UiKey::B, UiKey::A};
  std::vector<UiKey> second = {UiKey::B, UiKey::C};
  context->claim_keys(first);
  context->claim_keys(second);
  EXPECT_EQ(context->claimed_keys(), (std::vector<UiKey>{UiKey::A, UiKey::B, UiKey::C}));
  EXPECT_TRUE(context->claimed_shortcuts().empty());
  context->clear_claims();
  EXPECT_TRUE(context->claimed_keys().empty());
}

TEST(EditorInput, AClaimedShortcutNeedsItsExactModifiers) {
  // Modifiers orders its flags differently from KeyModifiers above: Ctrl is second and Shift
  // third. The last flag is set together with Ctrl in both values.
  const Modifiers ctrl{false, true, false, false, true};
  const Modifiers ctrl_shift{false, true, true, false, true};
  const std::vector<KeyShortcut> shortcuts = {{ctrl, UiKey::S}};
  // With the first argument false, the shortcut matches only if the modifiers are equal, so an
  // extra Shift or a missing Ctrl gives the key to the host. With it true, even a key without a
  // UiKey is kept.
  EXPECT_TRUE(keep_key(false, ctrl, UiKey::S, {}, shortcuts));
  EXPECT_FALSE(keep_key(false, ctrl_shift, UiKey::S, {}, shortcuts));
  EXPECT_FALSE(keep_key(false, {}, UiKey::S, {}, shortcuts));
  EXPECT_FALSE(keep_key(false, ctrl, std::nullopt, {}, shortcuts));
  EXPECT_TRUE(keep_key(true, ctrl, std::nullopt, {}, shortcuts));
}

// ImGui reads buttons and keys as states, so a press and its release within one pass would cancel
// out unseen. The batch is therefore split: the move and both presses go into the first pass, and
// the two releases wait for the next.
TEST(EditorInput, APressAndReleaseInOneBatchReachTheToolkitInTwoPasses) {
  WindowFixture f;
  // Ticks before `body` is set, so the window's opening pass does not end up in `seen`.
  f.tick();
  std::vector<std::pair<bool, bool>> seen;  // (left button, key J) down, per pass
  f.body = [&](Ui&) {
    seen.emplace_back(ImGui::GetIO().MouseDown[0], ImGui::GetIO().KeysDown[key_index(UiKey::J)]);
  };
  // Without the claim, J would go to the host and never reach ImGui.
  claim(*f.handler, {UiKey::J});
  f.send(MouseMoved{10, 10});
  f.send(MouseButton{MouseButtonId::Left, true, {}});
  f.send(key("j", "KeyJ", KeyAction::Press));
  f.send(MouseButton{MouseButtonId::Left, false, {}});
  f.send(key("j", "KeyJ", KeyAction::Release));
  f.tick();
  EXPECT_EQ(f.handler->pending_events.size(), 2u);
  // A redraw due right now makes the next tick deliver the waiting releases without any new event.
  EXPECT_EQ(f.handler->redraw_at, f.time);
  f.tick();
  f.tick();
  // Three ticks but two entries: once the queue is empty, the last tick runs no pass.
  EXPECT_EQ(seen, (std::vector<std::pair<bool, bool>>{{true, true}, {false, false}}));
}

// The files must be visible to one pass and gone in the next. The move to 1,1 sent after the drop
// must not pull the pointer away, so both passes still see x 33.
TEST(EditorInput, DroppedFilesReachExactlyOnePassEndingAtTheDropPoint) {
  WindowFixture f;
  f.tick();
  std::vector<std::size_t> drops;
  std::vector<float> last_x;  // where the pointer ended in each pass
  f.body = [&](Ui& ui) {
    drops.push_back(ui.context().input().dropped_files.size());
    last_x.push_back(ImGui::GetIO().MousePos.x);
    // Makes the second tick run a pass even though no further input arrives.
    ui.context().request_repaint();
  };
  const std::filesystem::path file = std::filesystem::path(VARNE_TEST_OUTPUT_DIR) / "drop.bin";
  {
    // The file is closed before the drop is sent, so its bytes are on disk when they are read
    // back.
    FILE* out = std::fopen(file.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    std::fputs("bytes", out);
    std::fclose(out);
  }
  // The second path does not exist, yet the drop is accepted and counts two files: paths are not
  // opened at this point.
  EXPECT_EQ(f.send(Dropped{33, 44, {{file, "/nonexistent/x"}}, {}}), EventAnswer::AcceptDropCopy);
  f.send(MouseMoved{1, 1});
  f.tick();
  f.tick();
  EXPECT_EQ(drops, (std::vector<std::size_t>{2, 0}));
  EXPECT_EQ(last_x, (std::vector<float>{33.0f, 33.0f}));
  // Results keep the order of the paths, so the first is the real file and the second the missing
  // one.
  std::vector<std::shared_ptr<const PathDrop>> taken =
      UiWindowHandler::file_drop({file, "/nonexistent/x"});
  FileBytes good = taken[0]->bytes();
  EXPECT_EQ(std::string(good.bytes.begin(), good.bytes.end()), "bytes");
  EXPECT_FALSE(good.error);
  // A file that cannot be read is reported through `error` and not by throwing.
  FileBytes bad = taken[1]->bytes();
  EXPECT_EQ(bad.error, "No such file or directory");
}

// `seen` gains one entry per tick although `body` asks for no repaint, so a change of focus must
// itself bring a pass.
TEST(EditorInput, PassesSeeTheWindowFocus) {
  WindowFixture f;
  f.tick();
  std::vector<bool> seen;
  f.body = [&](Ui& ui) { seen.push_back(ui.window_focused()); };
  f.send(Unfocused{});
  f.tick();
  f.send(Focused{});
  f.tick();
  EXPECT_EQ(seen, (std::vector<bool>{false, true}));
}

}  // namespace
}  // namespace varne
