#include <gtest/gtest.h>

#include <vector>

#include "framework/ui/ui_context.h"
#include "framework/ui/ui_key.h"
#include "instrument/plugin/dobrix_ui.h"
#include "instrument/plugin/tests/dobrix_ui_fixture.h"
#include "instrument/ui/prefs/keys_cache.h"

namespace dobrix::claimed_keys_tests {
namespace {

using ClaimedKeys = testing::DobrixUiFixture;

// Each editor frame hands the keys its state claims to the toolkit, for the events until the next.
TEST_F(ClaimedKeys, EveryEditorFrameClaimsItsKeys) {
  using K = varne::UiKey;
  keys::reset_cache_for_tests();
  dobrix::DobrixUi ui = make();
  frame(ui);
  EXPECT_EQ(harness_.context().claimed_keys(),
            (std::vector<K>{K::Num1, K::Num2, K::Num3, K::Num4, K::Num5, K::Num6, K::Comma,
                            K::Period, K::M}));
  // The window clears the claims before each pass; the test harness leaves that to the test.
  harness_.context().clear_claims();
  frame(ui, [](View& view, Patch&) {
    view.keyboard_taken = true;
    return false;
  });
  EXPECT_EQ(harness_.context().claimed_keys(), (std::vector<K>{K::Escape, K::Enter}));
  keys::reset_cache_for_tests();
}

}  // namespace
}  // namespace dobrix::claimed_keys_tests
