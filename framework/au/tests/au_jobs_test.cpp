/*
 * Checks when an editor learns that the host restored a state. The fixture replaces the platform
 * clock, builds the editor and saves a state; the tests load that state from another thread and
 * drain the main queue by hand, so both the order and the time of each step are fixed. The
 * editor's log shows what reached it.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "framework/au/au_instance.h"
#include "framework/au/au_slots.h"
#include "framework/au/au_state.h"
#include "framework/au/gui_hold.h"
#include "framework/au/platform/vau_platform.h"
#include "framework/au/tests/au_fake_editor.h"

namespace varne::au {
namespace {

using testing::fake_editor_binding;
using testing::fake_editor_setup;

std::uint64_t jobs_clock_ns = 0;
std::uint64_t jobs_clock(void*) { return jobs_clock_ns; }

class AuJobs : public ::testing::Test {
 protected:
  void SetUp() override {
    fake_editor_setup() = {};
    jobs_clock_ns = 1'000'000'000;
    // Installed before the instance exists, so its jobs are timed by this clock from the start.
    vau_set_clock(&jobs_clock, nullptr);
    ctx_ = cb_create_with(fake_editor_binding());
    ASSERT_NE(ctx_, nullptr);
    ASSERT_EQ(cb_gui_has_editor(ctx_), 1);  // builds the editor
    std::uint8_t* bytes = nullptr;
    std::uint32_t length = 0;
    cb_state_save(ctx_, &bytes, &length);
    saved_.assign(bytes, bytes + length);
    // The buffer belongs to the callbacks: it is copied, then handed back through their own free
    // function.
    cb_state_free(bytes);
  }
  void TearDown() override {
    // Null when the test destroyed the instance itself.
    if (ctx_ != nullptr) cb_destroy(ctx_);
    // Runs what is still queued while the test clock is in place, so no job leaks into the next
    // test.
    vau_main_drain();
    vau_set_clock(nullptr, nullptr);
  }

  AuInstance& instance() { return *static_cast<AuInstance*>(ctx_); }
  void restore_from_another_thread() {
    std::thread([this] {
      cb_state_load(ctx_, saved_.data(), static_cast<std::uint32_t>(saved_.size()));
    }).join();
  }
  static const std::vector<std::string>& editor_log() { return fake_editor_setup().log; }

  void* ctx_ = nullptr;
  std::vector<std::uint8_t> saved_;
};

const std::vector<std::string> kToldOnce{"state_changed"};

TEST_F(AuJobs, RestoresOffTheMainThreadTellTheEditorOnceOnIt) {
  restore_from_another_thread();
  // Both restores come before the queue runs, so they must merge into one notice.
  restore_from_another_thread();
  EXPECT_TRUE(editor_log().empty()) << "nothing before the main queue runs";
  vau_main_drain();
  EXPECT_EQ(editor_log(), kToldOnce);
  vau_main_drain();
  EXPECT_EQ(editor_log(), kToldOnce);

  // On the main thread with the hold free the editor hears at once.
  cb_state_load(ctx_, saved_.data(), static_cast<std::uint32_t>(saved_.size()));
  EXPECT_EQ(editor_log(), (std::vector<std::string>{"state_changed", "state_changed"}));
}

TEST_F(AuJobs, AHeldEditorHearsTenMillisecondsLater) {
  {
    // Lives only in this block: the hold has to be free again before the job's second look.
    GuiHold hold = GuiHold::try_take(instance());
    ASSERT_TRUE(hold);
    EXPECT_FALSE(GuiHold::try_take(instance())) << "the hold is not taken twice";
    restore_from_another_thread();
    vau_main_drain();  // the job finds the editor held and looks again later
  }
  // 9 ms leaves the retry not yet due; the further 1 ms below reaches exactly 10 ms.
  jobs_clock_ns += 9'000'000;
  vau_main_drain();
  EXPECT_TRUE(editor_log().empty());
  jobs_clock_ns += 1'000'000;
  vau_main_drain();
  EXPECT_EQ(editor_log(), kToldOnce);
}

TEST_F(AuJobs, AJobPostedJustBeforeCloseDoesNothing) {
  restore_from_another_thread();
  cb_destroy(ctx_);
  ctx_ = nullptr;
  vau_main_drain();  // runs against a destroyed instance: must not touch it
  EXPECT_TRUE(editor_log().empty());
}

}  // namespace
}  // namespace varne::au
