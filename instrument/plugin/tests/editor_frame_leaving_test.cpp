// The editor frame over the real host surface: a typed wire amount left behind when the page
// changes reaches the shared kit, the parameter set and the host bridge.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "framework/ui/widget_id.h"
#include "instrument/plugin/dobrix_ui.h"
#include "instrument/plugin/tests/dobrix_ui_fixture.h"
#include "instrument/ui/param/param_key.h"
#include "instrument/ui/show.h"

namespace dobrix::leaving_tests {
namespace {

using testing::BridgeCall;
using EditorFrame = testing::DobrixUiFixture;

// A DobrixUi that runs the real frame, after `prepare` has set up the view once.
struct LeavingEditor {
  std::function<void(View&)> prepare;
  dobrix::DobrixUi ui{90, [this](varne::Ui& root, View& view, Patch& kit, HostSurface& host,
                                 Viz& viz) {
                        if (prepare) std::exchange(prepare, {})(view);
                        return show(root, view, kit, host, viz);
                      }};
};

TEST_F(EditorFrame, Leaving) {
  const ParamKey key = ParamKey::mod_amount(0, 3);
  struct Case {
    std::string typed;
    int32_t amount;
    std::size_t sent;
  };
  for (const Case& c : std::vector<Case>{{"12", 12, 2}, {"x", 0, 0}}) {
    editor_.log->calls.clear();
    Patch start;
    start.sounds[0].mods[3].amount = 0;
    shared().replace(start);
    editor_.params->param(key).param.set_plain(0.0);  // the previous case's edit
    LeavingEditor editor;
    frame(editor.ui);
    const uint64_t before = shared().generation();
    editor_.log->calls.clear();

    editor.prepare = [&c](View& view) {
      view.page = 1;
      view.wire_card.pad = 0;
      view.wire_card.row = 3;
      view.wire_card.state = WireCard::State::OpenExisting;
      view.typing = varne::WidgetId::of("wire-amt", {3});
      view.typed_text = c.typed;
    };
    frame(editor.ui);

    EXPECT_EQ(shared().read().sounds[0].mods[3].amount, c.amount) << c.typed;
    EXPECT_EQ(shared().generation(), before + (c.sent ? 1u : 0u)) << c.typed;
    EXPECT_EQ(editor_.params->param(key).param.plain(), double(c.amount)) << c.typed;
    EXPECT_FALSE(editor.ui.view().typing.has_value()) << c.typed;
    std::vector<double> sent;
    for (const BridgeCall& call : editor_.log->calls) {
      if (call.op == BridgeCall::Op::Set && call.id == key.id()) sent.push_back(call.value);
    }
    ASSERT_EQ(sent.size(), c.sent) << c.typed;
    for (double v : sent) EXPECT_NEAR(v, (12.0 + 127.0) / 254.0, 1e-9);
  }
}

}  // namespace
}  // namespace dobrix::leaving_tests
