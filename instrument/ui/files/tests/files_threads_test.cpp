/*
 * Puts the file mailbox, the folder request and the WAV drag watch under load and checks what must
 * hold however the threads interleave. Outcomes come back by polling take_outcome, while the drag
 * watch is polled through phase. The polling loops have deadlines, so a lost result fails an
 * expectation instead of hanging the run.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include "instrument/ui/files/file_work.h"
#include "instrument/ui/files/testing/fake_dialogs.h"
#include "instrument/ui/files/testing/wav_fixture.h"
#include "instrument/ui/files/wav_drag.h"
#include "instrument/ui/library/tests/temp_home.h"

namespace dobrix::files {
namespace {

using FileWork = dobrix::testing::TempHome;
using WavIntake = dobrix::testing::TempHome;

TEST_F(FileWork, MailboxKeepsEachPostersOrderUnderLoad) {
  FileMailbox box;
  constexpr std::uint64_t kPosters = 4;
  constexpr std::uint64_t kEach = 500;
  std::vector<std::thread> posters;
  for (std::uint64_t p = 0; p < kPosters; ++p) {
    posters.emplace_back([&box, p] {
      for (std::uint64_t i = 0; i < kEach; ++i)
        box.publish({FileOutcome::StoreFailed{p * kEach + i}});
    });
  }
  std::vector<std::uint64_t> last(kPosters, 0);
  std::vector<std::uint64_t> seen(kPosters, 0);
  std::uint64_t taken = 0;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (taken < kPosters * kEach && std::chrono::steady_clock::now() < end) {
    std::optional<FileOutcome> outcome = take_outcome(box);
    if (!outcome) continue;
    const std::uint64_t id = std::get<FileOutcome::StoreFailed>(outcome->what).id;
    // Ids are p * kEach + i, so the division gives the poster back: 1203 / 500 = 2.
    const std::uint64_t p = id / kEach;
    // A poster's first id has no predecessor; poster 0 starts at id 0, which is not greater than
    // the initial 0 in last.
    if (seen[p] > 0) {
      EXPECT_GT(id, last[p]);
    }
    last[p] = id;
    ++seen[p];
    ++taken;
  }
  for (std::thread& t : posters) t.join();
  EXPECT_EQ(taken, kPosters * kEach);
}

TEST_F(FileWork, BusyLetsOneDialogRunAtATime) {
  BUSY.store(false);
  auto fake = std::make_shared<testing::FakeDialogs>();
  set_dialogs(fake);
  auto mailbox = std::make_shared<FileMailbox>();
  for (int i = 0; i < 200; ++i) request_pick_folder(mailbox);
  ASSERT_TRUE(testing::wait_not_busy());
  std::size_t outcomes = 0;
  while (take_outcome(*mailbox)) ++outcomes;
  // How many of the 200 requests find the guard free depends on timing, so only a lower bound is
  // fixed. The firm rule is the next one: one outcome per dialog asked.
  EXPECT_GE(outcomes, 1u);
  EXPECT_EQ(outcomes, fake->asked().size());
  set_dialogs(std::make_shared<ZenityDialogs>());
}

TEST_F(WavIntake, DragWatchSurvivesNotesClearsAndReadsFromManyThreads) {
  // c.wav is never written, so the watch also meets a path with no file.
  const std::filesystem::path paths[] = {home / "a.wav", home / "b.wav", home / "c.wav"};
  testing::write_bytes(paths[0], testing::mono_wav(100));
  testing::write_bytes(paths[1], testing::mono_wav(200));
  auto drag = std::make_shared<WavDrag>();
  std::atomic<bool> stop{false};
  std::thread reader([&] {
    while (!stop) {
      for (const auto& path : paths) (void)drag->phase(path);
    }
  });
  for (int i = 0; i < 300; ++i) {
    drag->note(paths[i % 3]);
    // The last clear falls at i = 294, so the loop ends with c.wav noted and the note below has to
    // replace it.
    if (i % 7 == 0) drag->clear();
  }
  drag->note(paths[1]);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (drag->phase(paths[1]).phase == DragPhase::Pending && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // The reader loops until this is set, so it must come before the join.
  stop = true;
  reader.join();
  EXPECT_EQ(drag->phase(paths[1]).phase, DragPhase::Glanced);
}

}  // namespace
}  // namespace dobrix::files
