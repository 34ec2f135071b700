#pragma once

// The editor callback's tests: a DobrixUi over an injected frame, run through the toolkit's test
// harness with a standalone-like editor context, in a fresh home folder with the kit catalog
// built.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "framework/ui/testing/ui_harness.h"
#include "instrument/plugin/dobrix_ui.h"
#include "instrument/plugin/standalone_link.h"
#include "instrument/plugin/testing/editor_context.h"
#include "instrument/plugin/tests/temp_home.h"
#include "instrument/ui/library/kit_cache.h"
#include "instrument/ui/library/kit_catalog.h"
#include "instrument/ui/prefs/current_screen.h"

namespace dobrix::testing {

class DobrixUiFixture : public TempHomeTest {
 protected:
  // What the injected frame does: answers whether it changed the kit.
  using Edit = std::function<bool(View&, Patch&)>;

  // The first frame reads the opening scale, which asks the screen: none is known here.
  void SetUp() override {
    TempHomeTest::SetUp();
    ui_prefs::set_screen_provider_for_tests([] { return std::optional<theme::Screen>(); });
    kits::ensure();
  }
  void TearDown() override {
    install_standalone_link(nullptr);
    ui_prefs::set_screen_provider_for_tests({});
    TempHomeTest::TearDown();
  }

  DobrixUi make(uint16_t scale = 90) {
    return DobrixUi(scale, [this](varne::Ui&, View& view, Patch& kit, HostSurface&, Viz&) {
      ++frames_;
      return edit_ ? edit_(view, kit) : false;
    });
  }
  void frame(DobrixUi& ui, Edit edit = {}) {
    edit_ = std::move(edit);
    harness_.frame([&](varne::Ui& root) { ui.ui(root, editor_.context); });
    edit_ = {};
  }
  SharedPatch& shared() { return editor_.params->patch; }
  const KitRef& catalog_kit(std::size_t i) {
    catalog_ = kits::try_catalog().value_or(nullptr);
    return catalog_->all.at(i);
  }

  EditorContext editor_ = EditorContext::make();
  varne::testing::UiHarness harness_;
  std::shared_ptr<const Catalog> catalog_;
  Edit edit_;
  int frames_ = 0;
};

}  // namespace dobrix::testing
