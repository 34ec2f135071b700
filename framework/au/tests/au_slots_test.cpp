/*
 * Drives the callback table the way a host would, with a fake runtime behind it. The fixture takes
 * a table from au_callback_table, makes one instance through its create slot and hands that
 * context to the slots under test, then destroys it. Tests look past the opaque context into the
 * instance and its runtime to see what a slot really did. Together they cover reset, text
 * formatting, contained faults, fallback answers and repeated creation.
 */
#include "framework/au/au_slots.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "framework/au/tests/au_fake_runtime.h"

namespace varne::au {
namespace {

using testing::fake_binding;
using testing::FakeAuParams;
using testing::FakeAuRuntime;

void* fake_create() { return cb_create_with(fake_binding()); }

class AuSlotsFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    table_ = au_callback_table(&fake_create);
    ctx_ = table_.create();
    // A fatal failure here skips the test body, but TearDown still runs, so destroy then gets
    // null; the last test checks that destroy accepts it.
    ASSERT_NE(ctx_, nullptr);
  }
  void TearDown() override { table_.destroy(ctx_); }

  AuInstance& instance() { return *static_cast<AuInstance*>(ctx_); }
  // Unchecked downcast: it holds only while the instance was made from fake_binding(), as
  // fake_create does.
  FakeAuRuntime& runtime() { return static_cast<FakeAuRuntime&>(*instance().runtime); }

  AuCallbacks table_{};
  void* ctx_ = nullptr;
};

using AuSlots = AuSlotsFixture;

TEST_F(AuSlots, ResetRaisesTheBlockAndPreparesTheRuntime) {
  // The mode has to be set before the reset, because it is read back from what that reset handed
  // the runtime.
  table_.set_render_mode(ctx_, 2);
  table_.reset(ctx_, 256, 48000.0);
  EXPECT_EQ(instance().audio->max_block, 1024u);
  EXPECT_EQ(instance().audio->sample_rate, 48000.0);
  EXPECT_TRUE(instance().audio->prepared);
  // Fatal on purpose: the lines below dereference the optional.
  ASSERT_TRUE(runtime().last_reset.has_value());
  EXPECT_EQ(runtime().last_reset->sample_rate, 48000.0);
  EXPECT_EQ(runtime().last_reset->max_block_size, 1024u);
  EXPECT_EQ(runtime().last_reset->mode, ProcessMode::Offline);
  EXPECT_EQ(table_.tail_samples(ctx_), 48u);
  EXPECT_EQ(table_.latency_samples(ctx_), 0u);

  table_.set_render_mode(ctx_, 7);  // anything else is the default mode
  table_.reset(ctx_, 4096, 44100.0);
  // A block above 1024 is kept as given, where 256 was raised to 1024.
  EXPECT_EQ(instance().audio->max_block, 4096u);
  EXPECT_EQ(runtime().last_reset->mode, ProcessMode::Realtime);
  // Both expected tails are a thousandth of the rate in whole samples: 48000 gives 48, and 44100
  // gives 44.1, cut to 44.
  EXPECT_EQ(table_.tail_samples(ctx_), 44u);
}

TEST_F(AuSlots, FormatCutsAtACharacterBoundary) {
  struct Case {
    std::uint32_t capacity;
    const char* text;
  };
  // "aé" is 'a' and two bytes of 'é'.
  const Case cases[] = {{1, ""}, {2, "a"}, {3, "a"}, {4, "a\xC3\xA9"}, {16, "a\xC3\xA9"}};
  for (const Case& c : cases) {
    char buffer[16];
    // Filled with a non-zero byte so that the terminator found below must come from the call.
    std::memset(buffer, 'x', sizeof buffer);
    const std::uint32_t written =
        table_.param_format_value(ctx_, FakeAuParams::kText, 0.5, buffer, c.capacity);
    EXPECT_EQ(written, std::strlen(c.text)) << "capacity " << c.capacity;
    EXPECT_STREQ(buffer, c.text) << "capacity " << c.capacity;
  }
  char buffer[4] = {'x', 'x', 'x', 'x'};
  EXPECT_EQ(table_.param_format_value(ctx_, FakeAuParams::kText, 0.5, buffer, 0), 0u);
  // With capacity 0 not even a terminator may be written.
  EXPECT_EQ(buffer[0], 'x');
  EXPECT_EQ(table_.param_format_value(ctx_, FakeAuParams::kText, 0.5, nullptr, 4), 0u);
}

TEST_F(AuSlots, AFaultPrintsOneLineAndAnswersTheFallback) {
  struct Case {
    std::uint32_t id;
    const char* line;
  };
  const Case cases[] = {
      {FakeAuParams::kThrows,
       "[varne au] panic in format_value for dobrix::__varne_runtime::__HotShellWrapper: boom\n"},
      {FakeAuParams::kThrowsInt,
       "[varne au] panic in format_value for dobrix::__varne_runtime::__HotShellWrapper: "
       "<non-string panic payload>\n"},
  };
  for (const Case& c : cases) {
    char buffer[16] = {};
    ::testing::internal::CaptureStderr();
    const std::uint32_t written = table_.param_format_value(ctx_, c.id, 0.0, buffer, 16);
    // Compares the whole captured text, so a second line or a missing newline fails too.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.line);
    EXPECT_EQ(written, 0u);
  }
  // The instance goes on working.
  char buffer[16] = {};
  EXPECT_EQ(table_.param_format_value(ctx_, FakeAuParams::kText, 0.5, buffer, 16), 3u);
}

TEST_F(AuSlots, LaterSlotsAnswerTheirFallbacks) {
  // Starts at 1 so that the zeros checked below must have been written by process.
  float left[4] = {1, 1, 1, 1};
  float right[4] = {1, 1, 1, 1};
  float* outputs[] = {left, right};
  table_.process(ctx_, nullptr, outputs, 0, 2, 4, nullptr, 0, nullptr, 0, nullptr, 0, nullptr);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(left[i], 0.0f);
    EXPECT_EQ(right[i], 0.0f);
  }
  EXPECT_EQ(table_.output_event_count(ctx_), 0u);
  EXPECT_EQ(table_.output_sysex_count(ctx_), 0u);
  EXPECT_EQ(table_.output_ump_count(ctx_, 1), 0u);
  EXPECT_EQ(table_.gui_has_editor(ctx_), 0);
  EXPECT_EQ(table_.gui_can_resize(ctx_), 0);
  // These two fall back to non-zero, unlike the editor answers above.
  EXPECT_NE(table_.gui_has_aspect_lock(ctx_), 0);
  EXPECT_NE(table_.gui_wants_idle(ctx_), 0);
  EXPECT_EQ(table_.legacy_state_key_count(ctx_), 0u);
  EXPECT_EQ(table_.legacy_state_key_at(ctx_, 0), nullptr);
  EXPECT_EQ(table_.state_load_foreign(ctx_, "key", nullptr, 0), 0);
  double parsed = 0.0;
  EXPECT_EQ(table_.param_parse_value(ctx_, FakeAuParams::kText, "0.5", &parsed), 0);
}

TEST_F(AuSlots, HundredCyclesOfCreateAndDestroy) {
  for (int i = 0; i < 100; ++i) {
    void* ctx = table_.create();
    ASSERT_NE(ctx, nullptr);
    // The context must sit on a 128-byte boundary, also while the fixture's own instance is alive.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(ctx) % 128, 0u);
    table_.reset(ctx, 512, 48000.0);
    table_.destroy(ctx);
  }
  table_.destroy(nullptr);
}

}  // namespace
}  // namespace varne::au
