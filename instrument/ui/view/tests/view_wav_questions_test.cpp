/*
 * Checks the questions View asks about WAVs: whether to load a long one, and whether to save a
 * sample that has no file. A long WAV takes the single confirmation slot, while store questions
 * show one prompt and queue the rest by oscillator. The last test checks that resetting the sample
 * gaps clears both prompt and queue.
 */
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "instrument/ui/theme/theme.h"
#include "instrument/ui/view/view.h"

namespace dobrix {
namespace {

// Every call makes a separate object, and samples are compared by pointer, so a test can tell
// exactly which one it got back.
std::shared_ptr<const Sample> loose_sample(const std::string& name) {
  return std::make_shared<const Sample>(name, "", 44100.0f, std::vector<float>(16, 0.25f));
}

// Only the sound and oscillator vary, which is enough to tell an old pending WAV from a new one.
PendingWav unread(std::size_t sound, std::size_t osc) {
  return PendingWav{PendingWav::Unread{std::filesystem::path("/long.wav"), "long.wav"}, sound, osc};
}

TEST(ViewState, LongWavQuestionAnchorsAtTheLoadOrItsOscillator) {
  theme::set_scale(1.0f);
  const varne::Rect drop_anchor{1, 2, 3, 4};
  struct Case {
    std::string name;
    std::optional<varne::Rect> wav_anchor;
    varne::Rect expected;
  };
  // The second rectangle is what theme::wav_osc_anchor gives for oscillator 2 with the page at
  // {10, 20}; the sound, 4, plays no part in it.
  const std::vector<Case> cases = {
      {"the load's anchor", drop_anchor, drop_anchor},
      {"else the wave selector of its oscillator", std::nullopt, {102, 224, 192, 250}},
  };
  for (const Case& c : cases) {
    View view;
    view.wav_anchor = c.wav_anchor;
    view.about_open = true;
    view.menu = OpenMenu{MenuKind::Wave{0}, drop_anchor};
    view.menu_fresh = true;
    view.refusal = drop_anchor;
    view.refusal_fresh = true;
    view.confirm = OpenConfirm{ConfirmKind::LoadSound{3}, drop_anchor};
    // An older question and its WAV are in place, so the test also shows that asking replaces
    // both.
    view.pending_wav = unread(0, 0);

    view.ask_long_wav(unread(4, 2), {10, 20}, 7.5f);

    ASSERT_TRUE(view.confirm) << c.name;
    EXPECT_EQ(view.confirm->kind, ConfirmKind(ConfirmKind::LongWav{4, 2, 7.5f})) << c.name;
    EXPECT_EQ(view.confirm->anchor, c.expected) << c.name;
    EXPECT_TRUE(view.confirm_fresh) << c.name;
    EXPECT_EQ(view.pending_wav, unread(4, 2)) << c.name;
    EXPECT_FALSE(view.about_open || view.menu || view.menu_fresh) << c.name;
    EXPECT_FALSE(view.refusal || view.refusal_fresh) << c.name;
  }
}

TEST(ViewState, LongWavQuestionWaitsWhileASampleLoads) {
  View view;
  view.sample_loading = true;
  view.menu = OpenMenu{MenuKind::Wave{0}, {}};
  view.pending_wav = unread(0, 0);
  // Comparing whole views covers every field. The copy shares the mailbox and the drag watch, so
  // those handles compare equal.
  const View before = view;
  view.ask_long_wav(unread(1, 1), {0, 0}, 9.0f);
  EXPECT_TRUE(view == before);
}

TEST(ViewState, StoreQuestionsQueueAndComeOutOldestFirst) {
  const auto a = loose_sample("a");
  const auto a2 = loose_sample("a2");
  const auto b = loose_sample("b");
  const auto b2 = loose_sample("b2");
  const auto c = loose_sample("c");
  View view;
  view.menu = OpenMenu{MenuKind::Wave{0}, {}};
  view.about_open = true;
  view.refusal = varne::Rect{};

  view.ask_store_wav(0, 0, a);  // shown at once
  ASSERT_TRUE(view.store_prompt);
  EXPECT_EQ(*view.store_prompt, (LooseWav{a, 0, 0, false}));
  EXPECT_TRUE(view.store_fresh);
  EXPECT_FALSE(view.menu || view.about_open || view.refusal);
  EXPECT_EQ(view.wav_request, 0u);

  // Cleared by hand so that the checks below show which calls set it again.
  view.store_fresh = false;
  view.ask_store_wav(0, 1, b);  // another oscillator waits
  view.ask_store_wav(2, 3, c);
  view.ask_store_wav(0, 1, b2);  // refreshes its queued row in place
  // b2 takes over b's row and keeps its place ahead of c, although it was asked after c.
  EXPECT_EQ(view.loose_queue, (std::deque<LooseWav>{{b2, 0, 1, false}, {c, 2, 3, false}}));
  EXPECT_FALSE(view.store_fresh);
  EXPECT_EQ(view.wav_request, 0u);

  view.ask_store_wav(0, 0, a2);  // refreshes the prompt and voids a save under way
  EXPECT_EQ(view.store_prompt->sample, a2);
  EXPECT_TRUE(view.store_fresh);
  // Only replacing the sample of the shown prompt moves the number, from 0 to 1; queueing or
  // refreshing a queued row leaves it.
  EXPECT_EQ(view.wav_request, 1u);

  view.present_loose();  // a prompt is shown: nothing moves
  EXPECT_EQ(view.store_prompt->sample, a2);
  EXPECT_EQ(view.loose_queue.size(), 2u);

  std::vector<std::shared_ptr<const Sample>> shown;
  // Two rows are queued, so the third round finds the queue empty and breaks. An extra or repeated
  // row would show up in the list.
  for (int i = 0; i < 3; ++i) {
    view.store_prompt.reset();
    view.store_fresh = false;
    view.present_loose();
    if (!view.store_prompt) break;
    EXPECT_TRUE(view.store_fresh);
    shown.push_back(view.store_prompt->sample);
  }
  EXPECT_EQ(shown, (std::vector<std::shared_ptr<const Sample>>{b2, c}));
}

TEST(ViewState, ResettingSampleGapsForgetsEveryRow) {
  View view;
  view.missing_rows.push_back({"kick", "/gone/kick.wav", 0, 0});
  view.dismissed.push_back({1, 1, "/gone/snare.wav"});
  view.missing_pending = true;
  view.missing_stamp = 1;
  view.loose_stamp = 2;
  view.store_prompt = LooseWav{loose_sample("a"), 0, 0, true};
  view.store_fresh = true;
  view.loose_queue.push_back(LooseWav{loose_sample("b"), 0, 1, true});
  view.wav_request = 6;

  view.reset_sample_gaps();

  View expected;
  // A new View creates its own mailbox and drag watch, which compare by identity, so the handles
  // are copied before the views are compared.
  expected.mailbox = view.mailbox;
  expected.wav_drag = view.wav_drag;
  expected.wav_request = 7;
  EXPECT_TRUE(view == expected);
}

}  // namespace
}  // namespace dobrix
