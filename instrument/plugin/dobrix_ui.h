#pragma once

// The instrument's editor callback: it keeps the editor state and the editor's own copy of the
// kit, follows the shared kit by its generation, runs the editor frame with a host surface, and
// publishes the frame's edits back by compare-and-replace. An edit that loses against a kit
// replaced meanwhile (a program change, a state restore) is dropped and the kit read again.

#include <cstdint>
#include <functional>

#include "framework/ui/editor_ui.h"
#include "framework/ui/ui_pass.h"
#include "instrument/core/patch.h"
#include "instrument/core/viz.h"
#include "instrument/plugin/bank.h"
#include "instrument/ui/host/host.h"
#include "instrument/ui/view/view.h"

namespace dobrix {

class DobrixUi final : public varne::EditorUi<DobrixParams> {
 public:
  // One editor frame over the whole window: answers whether it changed the kit.
  using Frame =
      std::function<bool(varne::Ui& root, View& view, Patch& kit, HostSurface& host, Viz& viz)>;

  // An editor opening at `scale` percent, over the built-in kit until the first frame takes the
  // shared one.
  DobrixUi(uint16_t scale, Frame frame);

  void ui(varne::Ui& root, const varne::BasicPluginContext<DobrixParams>& context) override;
  void opened(const varne::BasicPluginContext<DobrixParams>&) override {}
  void state_changed(const varne::BasicPluginContext<DobrixParams>& context) override;

  const View& view() const { return view_; }
  const Patch& patch() const { return patch_; }
  // The shared kit's generation the working copy was taken from or published as.
  uint64_t generation() const { return generation_; }

 private:
  // Takes the shared kit and its generation in one read, and forgets what belonged to the old.
  void take_shared(SharedPatch& shared);

  View view_;
  Patch patch_;
  uint64_t generation_ = 0;
  bool scale_read_ = false;
  Frame frame_;
};

}  // namespace dobrix
