// The editor slots and the editor's bridge over a fake editor, without a component: the host
// notifications go to a recorder installed in their place.

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "framework/au/au_slots.h"
#include "framework/au/editor_context.h"
#include "framework/au/host_notify.h"
#include "framework/au/tests/au_fake_editor.h"

namespace varne::au {
namespace {

using testing::fake_editor_binding;
using testing::fake_editor_setup;
using testing::FakeAuParams;

// At namespace scope because the host notifications are plain function pointers and can't capture
// the fixture.
std::vector<std::string> slot_test_notices;

void notice_set(void*, std::uint32_t id, float value) {
  // std::to_string prints a float with six decimals, so 0.25 is recorded as "0.250000".
  slot_test_notices.push_back("set " + std::to_string(id) + " " + std::to_string(value));
}
void notice_begin(void*, std::uint32_t id) {
  slot_test_notices.push_back("begin " + std::to_string(id));
}
void notice_end(void*, std::uint32_t id) { slot_test_notices.push_back("end " + std::to_string(id)); }
// The bridge test shows the kinds in use: 1 when an edit begins, 0 for a new value and 2 when it
// ends.
void notice_v3(void*, std::uint32_t id, std::uint32_t kind, float value) {
  slot_test_notices.push_back("v3 " + std::to_string(id) + " " + std::to_string(kind) + " " +
                              std::to_string(value));
}

class AuEditorSlots : public ::testing::Test {
 protected:
  void SetUp() override {
    // The setup is one object shared by the whole process, so what an earlier test changed or
    // logged must be cleared before the instance is created.
    fake_editor_setup() = {};
    slot_test_notices.clear();
    install_host_notify(HostNotify{&notice_set, &notice_begin, &notice_end, nullptr, &notice_v3});
    ctx_ = cb_create_with(fake_editor_binding());
    ASSERT_NE(ctx_, nullptr);
  }
  void TearDown() override {
    cb_destroy(ctx_);
    // Removed only after the instance is gone, so notices sent during its destruction still find
    // the recorder.
    install_host_notify(HostNotify{});
  }
  AuInstance& instance() { return *static_cast<AuInstance*>(ctx_); }

  void* ctx_ = nullptr;
};

TEST_F(AuEditorSlots, OffTheMainThreadTheCacheAnswers) {
  auto from_another_thread = [this] {
    std::int32_t answer = -1;
    // The join makes the answer safe to read and keeps the two threads from calling into the
    // instance at the same time.
    std::thread([&] { answer = cb_gui_has_editor(ctx_); }).join();
    return answer;
  };
  EXPECT_EQ(from_another_thread(), 1) << "not known yet: an editor is assumed";
  // Must be set before the first call on the main thread, because that call builds the editor and
  // its outcome is what other threads are told from then on.
  fake_editor_setup().has_editor = false;
  EXPECT_EQ(cb_gui_has_editor(ctx_), 0) << "built on the main thread: there is none";
  EXPECT_EQ(from_another_thread(), 0);
  EXPECT_TRUE(fake_editor_setup().log.empty());
}

TEST_F(AuEditorSlots, SetSizeFitsTheLimitsOfAResizableEditor) {
  struct Case {
    bool resizable;
    std::uint32_t width;
    std::uint32_t height;
    std::vector<std::string> log;
  };
  const Case cases[] = {
      {true, 2000, 100, {"set_size 1600x300"}},  // limits 400 × 300 to 1600 × 1200
      {true, 0, 700, {}},                         // a zero side is ignored
      {true, 1000, 0, {}},
      {false, 1000, 700, {}},  // not resizable
  };
  // Builds the editor first, since the sizes below need one to go to.
  ASSERT_EQ(cb_gui_has_editor(ctx_), 1);
  for (const Case& c : cases) {
    fake_editor_setup().log.clear();
    // The fake editor reads this on each query, so one editor serves the resizable and the fixed
    // cases alike.
    fake_editor_setup().resizable = c.resizable;
    cb_gui_set_size(ctx_, c.width, c.height);
    // In the first case each side is limited by itself: 2000 comes down to the maximum of 1600,
    // and 100 goes up to the minimum of 300.
    EXPECT_EQ(fake_editor_setup().log, c.log) << c.width << "x" << c.height;
  }
}

TEST_F(AuEditorSlots, TheBridgeTellsTheHostAndTheExtension) {
  PluginContext context = make_editor_context(instance());
  // The reference stays valid only while the context above keeps the bridge alive.
  const EditorBridge& bridge = *context.bridge;
  constexpr std::uint32_t id = FakeAuParams::kText;
  bridge.begin_edit(id);
  bridge.set_param(id, 0.25);
  bridge.end_edit(id);
  // Each step tells the host first and the extension second. The begin notice carries the value
  // before the edit, the default 0.5; the end notice carries the 0.25 just set.
  EXPECT_EQ(slot_test_notices,
            (std::vector<std::string>{"begin 1", "v3 1 1 0.500000", "set 1 0.250000",
                                      "v3 1 0 0.250000", "end 1", "v3 1 2 0.250000"}));
  EXPECT_EQ(bridge.get_param(id), 0.25);
  EXPECT_EQ(bridge.get_param_plain(999), 0.0);
  EXPECT_EQ(bridge.format_param(id), "a\xC3\xA9");
  EXPECT_EQ(bridge.format_param(999), "0") << "no text: the plain value as a decimal";

  // Custom state goes to the audio thread alone: no values, no host notice.
  slot_test_notices.clear();
  const std::vector<std::uint8_t> bytes{'k', 'i', 't'};
  bridge.set_state(bytes);
  // No block runs in this test, so popping here takes the place of the audio thread.
  std::optional<DeserializedState> queued = instance().host_state->pop();
  ASSERT_TRUE(queued);
  EXPECT_EQ(queued->custom, bytes);
  EXPECT_TRUE(queued->params.empty());
  EXPECT_TRUE(slot_test_notices.empty());

  // Resizes: refused with a zero side, kept for later while held, else the editor's answer.
  ASSERT_EQ(cb_gui_has_editor(ctx_), 1);
  EXPECT_FALSE(bridge.request_resize(0, 10));
  // The hold is set by hand instead of through GuiHold; while it is 1 a resize is answered with
  // true but doesn't reach the editor yet.
  instance().gui->hold.store(1);
  EXPECT_TRUE(bridge.request_resize(1000, 800));
  // Both sides share one atomic value: the width in the upper 32 bits, the height in the lower 32.
  EXPECT_EQ(instance().gui->pending_size.load(), std::uint64_t{1000} << 32 | 800);
  instance().gui->hold.store(0);
  EXPECT_TRUE(bridge.request_resize(900, 700));
  EXPECT_EQ(fake_editor_setup().log.back(), "set_size 900x700");
}

}  // namespace
}  // namespace varne::au
