/*
 * Replays scripted editor frames against the one-level undo history of View and compares the undo,
 * redo and working kits that remain. Each script runs through run_frame, which calls
 * begin_frame_history, then apply_history if asked, then applies the edit and gesture state, and
 * ends with commit_history. That order matters: the baseline has to be taken before the edit, and
 * the gestures have to be known before the commit. Two further tests check that snapshots share
 * samples with the kit and that forget_history leaves a view ready for a new baseline.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "instrument/ui/view/view.h"

namespace dobrix {
namespace {

// One editor frame as the history sees it. The kit is told apart by sound 0's level.
struct Frame {
  // The level pulled from the host before the baseline.
  std::optional<std::int32_t> host = std::nullopt;
  // Applied before the frame's edit, so a frame with both leaves the edited level in the kit.
  enum class Step { None, Undo, Redo } step = Step::None;  // the history button
  // The level the frame's edits leave; the frame then counts as changed.
  std::optional<std::int32_t> edit = std::nullopt;
  // Gestures still under way at the frame's end.
  bool dragging = false;
  // Typing, dragging and an open card act alike in commit_history: while one of them lasts, the
  // change is only marked as under way.
  bool typing = false;
  bool card = false;
};

// One script with the levels expected after its last frame. An empty undo or redo means that no
// such step may exist.
struct HistoryCase {
  std::string name;
  bool automates;
  std::vector<Frame> frames;
  std::optional<std::int32_t> undo;
  std::optional<std::int32_t> redo;
  std::int32_t kit;
};

// Keeps an empty snapshot apart from a level of 0, so one comparison covers both whether a step
// exists and which kit it holds.
std::optional<std::int32_t> level_of(const std::optional<Patch>& kit) {
  if (!kit) return std::nullopt;
  return kit->sounds[0].level;
}

// What the editor frame does around its pages, in its order.
void run_frame(View& view, Patch& kit, bool automates, const Frame& frame) {
  // Written before the baseline is taken. With automation and no change under way, the baseline
  // absorbs the host's value, and only later edits differ from it.
  if (frame.host) kit.sounds[0].level = *frame.host;
  view.begin_frame_history(kit, automates);
  bool changed = false;
  if (frame.step != Frame::Step::None) {
    // Stays false when there is nothing to undo or redo, so the commit then sees an unchanged
    // frame.
    changed = view.apply_history(kit, frame.step == Frame::Step::Redo);
  }
  if (frame.edit) {
    kit.sounds[0].level = *frame.edit;
    changed = true;
  }
  // Set after the edit and before the commit, which reads them. The commit only asks whether an id
  // is present, so a fixed one will do.
  view.dragging = frame.dragging ? std::optional(varne::WidgetId::of("test-drag")) : std::nullopt;
  view.typing = frame.typing ? std::optional(varne::WidgetId::of("test-type")) : std::nullopt;
  view.wire_card.state = frame.card ? WireCard::State::OpenExisting : WireCard::State::Closed;
  view.commit_history(kit, changed);
}

TEST(ViewState, HistoryRecordsOneStepPerFinishedChange) {
  using Step = Frame::Step;
  // Fields left out of a frame keep their defaults, so {} is an idle frame. In the drag case the
  // first frame takes 100 as baseline and marks the change dirty, which holds the baseline through
  // 102 and 103; the idle frame then records 100 as undo. In the case that edits after an undo
  // frame, undoing gives 100 and the edit 130. That commit only moves the baseline to 130, so the
  // next edit to 140 records 130 and drops the redo of 110.
  const std::vector<HistoryCase> cases = {
      {"one edit", true, {{.edit = 110}}, 100, {}, 110},
      {"a drag over many frames is one step",
       true,
       {{.edit = 101, .dragging = true},
        {.edit = 102, .dragging = true},
        {.edit = 103, .dragging = true},
        {}},
       100,
       {},
       103},
      {"a drag back to its start records nothing",
       true,
       {{.edit = 101, .dragging = true}, {.edit = 100, .dragging = true}, {}},
       {},
       {},
       100},
      {"edits that cancel out within a frame record nothing", true, {{.edit = 100}}, {}, {}, 100},
      {"typing records when the field closes",
       true,
       {{.edit = 101, .typing = true}, {.edit = 105, .typing = true}, {}},
       100,
       {},
       105},
      {"the wire card records when it closes",
       true,
       {{.edit = 90, .card = true}, {.edit = 80, .card = true}, {}},
       100,
       {},
       80},
      {"undo, then a frame without edits", true, {{.edit = 110}, {.step = Step::Undo}, {}}, {}, 110,
       100},
      {"the undo frame records nothing, even with an edit",
       true,
       {{.edit = 110}, {.step = Step::Undo, .edit = 130}},
       {},
       110,
       130},
      {"after the undo frame edits record again and clear redo",
       true,
       {{.edit = 110}, {.step = Step::Undo, .edit = 130}, {.edit = 140}},
       130,
       {},
       140},
      {"a new edit after undo clears redo",
       true,
       {{.edit = 110}, {.step = Step::Undo}, {.edit = 120}},
       100,
       {},
       120},
      {"redo puts the undone kit back",
       true,
       {{.edit = 110}, {.step = Step::Undo}, {.step = Step::Redo}},
       100,
       {},
       110},
      {"undo with nothing recorded", true, {{.step = Step::Undo}}, {}, {}, 100},
      {"host values never become steps",
       true,
       {{.host = 90}, {.host = 80}, {.edit = 70}},
       80,
       {},
       70},
      {"a host value during a drag joins the drag's step",
       true,
       {{.edit = 101, .dragging = true}, {.host = 50, .dragging = true}, {}},
       100,
       {},
       50},
      {"without automation the baseline waits for the next recorded change",
       false,
       {{}, {.host = 90}, {.edit = 95}},
       100,
       {},
       95},
      {"without automation edits record as with it",
       false,
       {{.edit = 110}, {.edit = 120}},
       110,
       {},
       120},
  };
  for (const HistoryCase& c : cases) {
    Patch kit;
    kit.sounds[0].level = 100;
    // A new view has no baseline, so the first frame takes one even in the cases without
    // automation.
    View view;
    for (const Frame& frame : c.frames) run_frame(view, kit, c.automates, frame);
    EXPECT_EQ(level_of(view.undo), c.undo) << c.name;
    EXPECT_EQ(level_of(view.redo), c.redo) << c.name;
    EXPECT_EQ(kit.sounds[0].level, c.kit) << c.name;
    // Each script ends on a frame without a gesture, so no change may still be waiting to be
    // recorded.
    EXPECT_FALSE(view.history_dirty) << c.name;
  }
}

// Shared pointers compare by address, so these checks fail if a snapshot holds a copy of the
// audio, even one with equal contents.
TEST(ViewState, SnapshotsShareTheKitsSamples) {
  Patch kit;
  kit.sounds[2].osc[1].sample = std::make_shared<const Sample>("kick.wav", "/samples/kick.wav",
                                                               44100.0f, std::vector<float>(64, 0.5f));
  View view;
  view.begin_frame_history(kit, true);
  // A plain field has to change, since a commit of a kit equal to the baseline would leave undo
  // empty.
  kit.sounds[0].level = 1;
  view.commit_history(kit, true);
  ASSERT_TRUE(view.baseline && view.undo);
  EXPECT_EQ(view.baseline->sounds[2].osc[1].sample, kit.sounds[2].osc[1].sample);
  EXPECT_EQ(view.undo->sounds[2].osc[1].sample, kit.sounds[2].osc[1].sample);
}

TEST(ViewState, ForgettingTheHistoryEndsGesturesAndVoidsRequests) {
  View view;
  Patch kit;
  view.begin_frame_history(kit, true);
  kit.sounds[0].level = 1;
  view.commit_history(kit, true);
  // Undoing fills redo and sets history_rebase, so both have something to lose when the history is
  // forgotten.
  view.apply_history(kit, false);
  view.dragging = varne::WidgetId::of("test-drag");
  view.typing = varne::WidgetId::of("test-type");
  view.wire_card.state = WireCard::State::OpenNew;
  view.wire_card.fresh = true;
  view.missing_rows.push_back({"kick", "/gone/kick.wav", 0, 0});
  view.missing_stamp = 7;
  view.loose_stamp = 8;
  view.store_prompt = LooseWav{nullptr, 1, 2, true};
  view.revision = 4;
  view.wav_request = 9;

  view.forget_history();

  EXPECT_FALSE(view.undo || view.redo || view.baseline);
  EXPECT_FALSE(view.history_dirty || view.history_rebase);
  EXPECT_FALSE(view.wire_card.open() || view.wire_card.fresh);
  EXPECT_FALSE(view.dragging || view.typing);
  EXPECT_TRUE(view.missing_rows.empty());
  // Both stamps return to files::EMPTY_STAMP, which is not zero; this literal has to match it.
  EXPECT_EQ(view.missing_stamp, 0xcbf29ce484222325u);
  EXPECT_EQ(view.loose_stamp, 0xcbf29ce484222325u);
  EXPECT_FALSE(view.store_prompt);
  // The two counters move on by one, 4 to 5 and 9 to 10, and are not reset, so an answer carrying
  // an older number can still be told apart.
  EXPECT_EQ(view.revision, 5u);
  EXPECT_EQ(view.wav_request, 10u);
  // The next frame takes a new baseline and records nothing.
  view.begin_frame_history(kit, false);
  // Reported as changed, but the kit equals the baseline just taken, so there is no difference to
  // record.
  view.commit_history(kit, true);
  EXPECT_FALSE(view.undo || view.redo);
  EXPECT_EQ(level_of(view.baseline), kit.sounds[0].level);
}

}  // namespace
}  // namespace dobrix
