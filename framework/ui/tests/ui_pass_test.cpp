/*
 * Exercises run_pass, which turns a PassInput and a body into draw data, a redraw delay and any
 * exception the body threw. The tests cover recovery from bodies that leave ImGui stacks open,
 * restoring the current ImGui context, and repaint requests. Others check input events, temporary
 * memory and colour conversion. State kept in the UiContext carries from one pass to the next, so
 * several tests run passes in sequence with rising times.
 */
#include "framework/ui/ui_pass.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/ui/context_scope.h"
#include "framework/ui/testing/ui_harness.h"
#include "framework/ui/ui_context.h"
#include "imgui.h"
#include "imgui_internal.h"

namespace varne {
namespace {

using namespace std::chrono_literals;

// A 200 × 100 point screen at scale 2. Callers pass rising times, as ImGui works out each frame's
// length from the difference.
PassInput screen(double time) {
  PassInput input;
  input.width = 200.0f;
  input.height = 100.0f;
  input.time = time;
  input.pixels_per_point = 2.0f;
  return input;
}

void fail() { throw std::runtime_error("boom"); }

// Each case leaves something open on an ImGui stack, mostly by throwing halfway. The pass must
// close it, keep the exception in failure and still give draw data; a second pass on the same
// context then shows that nothing leaked.
TEST(UiPass, AThrowingBodyStillYieldsDrawDataAndTheNextPassRuns) {
  struct Case {
    const char* name;
    std::function<void()> body;
  };
  const std::vector<Case> cases = {
      {"child window",
       [] {
         ImGui::BeginChild("child", ImVec2(50, 50));
         ImGui::BeginChild("inner", ImVec2(20, 20));
         fail();
       }},
      {"popup",
       [] {
         ImGui::OpenPopup("popup");
         if (ImGui::BeginPopup("popup")) fail();
       }},
      {"pushed id",
       [] {
         ImGui::PushID("id");
         ImGui::PushID(3);
         fail();
       }},
      {"colour and style var",
       [] {
         ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(255, 0, 0, 255));
         ImGui::PushStyleVar(ImGuiStyleVar_Alpha, 0.5f);
         fail();
       }},
      {"font",
       [] {
         ImGui::PushFont(ImGui::GetIO().Fonts->Fonts[0]);
         fail();
       }},
      {"everything in a child",
       [] {
         // Mixes the stacks, with fonts pushed both outside and inside the popup, so they have to
         // be unwound in the right nesting order.
         ImGui::BeginChild("child", ImVec2(50, 50));
         ImGui::PushFont(ImGui::GetIO().Fonts->Fonts[0]);
         ImGui::PushID("x");
         ImGui::BeginGroup();
         ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(0, 255, 0, 255));
         ImGui::OpenPopup("popup");
         ImGui::BeginPopup("popup");
         ImGui::PushFont(ImGui::GetIO().Fonts->Fonts[0]);
         fail();
       }},
      {"left open without a throw",
       [] {
         ImGui::BeginChild("child", ImVec2(50, 50));
         ImGui::PushFont(ImGui::GetIO().Fonts->Fonts[0]);
         ImGui::PushID(1);
       }},
  };
  auto context = new_ui_context();
  double time = 0.0;
  for (const Case& c : cases) {
    PassOutput output = run_pass(*context, screen(time += 0.02), [&](Ui& ui) {
      ui.painter().rect_filled({1, 1, 5, 5}, Color32::rgb(255, 255, 255));
      c.body();
    });
    EXPECT_NE(output.draw_data, nullptr) << c.name;
    // The last case returns normally, so it has no exception to check, only the clean-up.
    if (std::string(c.name) != "left open without a throw") {
      ASSERT_TRUE(output.failure) << c.name;
      try {
        std::rethrow_exception(output.failure);
      } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "boom") << c.name;
      }
    }
    PassOutput next = run_pass(*context, screen(time += 0.02), [](Ui& ui) {
      ImGui::Text("fine");
      ui.painter().rect_filled({1, 1, 5, 5}, Color32::rgb(255, 255, 255));
    });
    EXPECT_FALSE(next.failure) << c.name;
    ASSERT_NE(next.draw_data, nullptr) << c.name;
    // Vertices show that the follow-up pass really painted; a pointer alone would not.
    EXPECT_GT(next.draw_data->TotalVtxCount, 0) << c.name;
    // run_pass puts the previous ImGui context back, so this one must be made current before its
    // internals are read.
    ContextScope scope(context->imgui());
    EXPECT_EQ(ImGui::GetCurrentContext()->CurrentWindowStack.Size, 0) << c.name;
  }
  // ImGui writes its settings and log to the working directory by default under these names.
  EXPECT_FALSE(std::filesystem::exists("imgui.ini"));
  EXPECT_FALSE(std::filesystem::exists("imgui_log.txt"));
}

TEST(UiPass, RootCoversTheScreenAndTheContextIsRestored) {
  auto context = new_ui_context();
  ImGuiContext* before = ImGui::GetCurrentContext();
  Rect seen;
  PassOutput output = run_pass(*context, screen(0.0), [&](Ui& ui) { seen = ui.rect(); });
  // The rect is in points: the scale of 2 does not double it to 400 × 200.
  EXPECT_EQ(seen, (Rect{0, 0, 200, 100}));
  EXPECT_EQ(output.pixels_per_point, 2.0f);
  EXPECT_EQ(output.draw_data->DisplaySize.x, 200.0f);
  // Code around the pass may use an ImGui context of its own, which must be current again
  // afterwards.
  EXPECT_EQ(ImGui::GetCurrentContext(), before);
}

TEST(UiPass, RepaintRequestsGiveTheShortestDelayOnce) {
  auto context = new_ui_context();
  PassOutput quiet = run_pass(*context, screen(0.0), [](Ui&) {});
  EXPECT_FALSE(quiet.redraw_delay);
  PassOutput asked = run_pass(*context, screen(0.1), [](Ui& ui) {
    ui.context().request_repaint_after(50ms);
    ui.context().request_repaint_after(5ms);
    ui.context().request_repaint_after(1s);
  });
  // The shortest of the three wins, although it was neither the first nor the last request.
  EXPECT_EQ(asked.redraw_delay, 5ms);
  context->request_repaint();  // from outside, between passes
  EXPECT_TRUE(context->repaint_requested());
  // A request made between passes is reported by the next pass with no delay. The pass after that
  // reports none, as the request has been used up.
  EXPECT_EQ(run_pass(*context, screen(0.2), [](Ui&) {}).redraw_delay, 0ns);
  EXPECT_FALSE(run_pass(*context, screen(0.3), [](Ui&) {}).redraw_delay);
}

TEST(UiPass, AClickWithinOnePassIsSeenAsAClick) {
  auto context = new_ui_context();
  PassInput input = screen(0.0);
  // Press and release arrive in one input. ImGui spreads such events over two frames so that the
  // press is not lost.
  input.events = {PointerMoved{20, 20}, PointerButton{20, 20, 0, true, {}},
                  PointerButton{20, 20, 0, false, {}}};
  bool clicked = false;
  bool released = false;
  auto body = [&](Ui&) {
    // Or-ing keeps what was seen in either pass, since the body runs twice.
    clicked |= ImGui::IsMouseClicked(0);
    released |= ImGui::IsMouseReleased(0);
  };
  PassOutput first = run_pass(*context, std::move(input), body);
  EXPECT_TRUE(clicked);
  EXPECT_FALSE(released);
  EXPECT_EQ(first.redraw_delay, 0ns);  // the release waits for the next pass
  run_pass(*context, screen(0.02), body);
  EXPECT_TRUE(released);
}

TEST(UiPass, TemporaryMemoryIsTypedAndClaimsAreKept) {
  auto context = new_ui_context();
  context->insert_temp<int>(5, 42);
  // The key is the type together with the id, so this string does not replace the int stored under
  // 5.
  context->insert_temp<std::string>(5, "text");
  context->insert_temp<double>(0, 1.5);
  EXPECT_EQ(*context->get_temp<int>(5), 42);
  EXPECT_EQ(*context->get_temp<std::string>(5), "text");
  // Leaving out the id reads id 0.
  EXPECT_EQ(*context->get_temp<double>(), 1.5);
  EXPECT_EQ(context->get_temp<int>(6), nullptr);
  context->remove_temp<int>(5);
  EXPECT_EQ(context->get_temp<int>(5), nullptr);

  const UiKey keys[] = {UiKey::Space, UiKey::Z};
  context->claim_keys(keys);
  EXPECT_EQ(context->claimed_keys(), (std::vector<UiKey>{UiKey::Space, UiKey::Z}));
  context->clear_claims();
  EXPECT_TRUE(context->claimed_keys().empty());
}

TEST(UiPass, PremultipliedColoursBecomeStraightAtTheBoundary) {
  struct Case {
    Color32 in;
    Color32 expected;
  };
  const std::vector<Case> cases = {
      {{48, 100, 161, 102}, {120, 250, 255, 102}},
      {{128, 0, 0, 128}, {255, 0, 0, 128}},
      {{10, 20, 30, 255}, {10, 20, 30, 255}},
      {{10, 20, 30, 0}, {0, 0, 0, 0}},
      {{1, 0, 0, 3}, {85, 0, 0, 3}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.in.to_straight(), c.expected) << int(c.in.r) << "," << int(c.in.a);
  }
  // The packed form must match ImGui's own channel order, because draw lists take colours in that
  // layout.
  EXPECT_EQ(Color32::premultiplied(128, 0, 0, 128).to_straight_u32(), IM_COL32(255, 0, 0, 128));
}

TEST(UiPass, KeyReleasesAndTypedTextAreReadPerFrame) {
  testing::UiHarness h;
  struct Seen {
    bool pressed;
    bool released;
    std::string typed;
  };
  std::vector<Seen> seen;
  auto body = [&](Ui& ui) {
    seen.push_back({ui.key_pressed(UiKey::Num3), ui.key_released(UiKey::Num3), ui.typed_text()});
  };
  h.key_down(UiKey::Num3);
  // The second character takes two bytes in UTF-8, so the text must come through as whole
  // characters, in the same frame as the key press.
  h.text("3é");
  h.frame(body);
  h.key_up(UiKey::Num3);
  h.frame(body);
  h.frame(body);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_TRUE(seen[0].pressed && !seen[0].released);
  EXPECT_EQ(seen[0].typed, "3é");
  EXPECT_TRUE(!seen[1].pressed && seen[1].released);
  EXPECT_EQ(seen[1].typed, "");
  // A release is reported for one frame only; the third frame has no input left.
  EXPECT_FALSE(seen[2].released);
}

}  // namespace
}  // namespace varne
