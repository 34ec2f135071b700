#pragma once

// The "Mix & perform" page driven through the editor frame at scale 1, for the macro and mixer
// tests: a recording host that automates and holds the kit's own values, fonts settled so text
// widths are final, and the page's design geometry to aim input at.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/ui/paint_op.h"
#include "instrument/ui/library/tests/temp_home.h"
#include "instrument/ui/macros/split.h"
#include "instrument/ui/param/param_key.h"
#include "instrument/ui/param/plain_value.h"
#include "instrument/ui/show.h"
#include "instrument/ui/testing/frame_harness.h"

namespace dobrix::testing {

class MixRig {
 public:
  static constexpr float kPageX = 60.0f;
  static constexpr float kPageY = 103.0f;
  static constexpr float kKitMacrosY = kPageY + 362.0f;
  static constexpr float kSoundMacrosY = kPageY + 646.0f;
  static constexpr float kSoundAreaPitch = 743.5f;
  static constexpr float kSliderHeight = 110.0f;

  FrameHarness h{1.0f, show};

  MixRig() {
    h.view.page = 1;
    seed_host();
    // Until the atlas holds every size the page asks for, widths may still move.
    for (int i = 0; i < 64 && (i < 2 || h.ui().context().fonts_pending()); ++i) {
      h.ui().advance(0.25);
      h.frame();
    }
    h.frame([&](varne::Ui& ui) {
      kit_ = macros::split(ui, 16, 1457.0f);
      sound_ = macros::split(ui, 8, 713.5f);
    });
    // Hit testing reads the last frame's widgets: the editor's frame comes last.
    h.frame();
  }

  RecordingHost& host() { return *h.recording(); }
  // The host holds exactly the kit's values, so the frame's pull changes nothing.
  void seed_host() {
    for (ParamKey key : ParamKey::all()) host().set_value(key, read_plain(h.patch, key));
  }

  // Design x of a slider column's left edge; `area` none for the kit, 0 or 1 for a sound area.
  float column_x(std::optional<int> area, int column) const {
    if (!area) return kPageX + kit_.column * static_cast<float>(column);
    return kPageX + kSoundAreaPitch * static_cast<float>(*area) +
           sound_.column * static_cast<float>(column);
  }
  float columns_top(std::optional<int> area) const { return area ? kSoundMacrosY : kKitMacrosY; }
  // The middle of a control column's snapshot slot `slot` (0-3), or its zero-all button (4).
  std::pair<float, float> control_button(std::optional<int> area, int slot) const {
    const float x = column_x(area, area ? 8 : 16) + (area ? sound_ : kit_).control * 0.5f;
    const float top = slot < 4 ? 22.4f * static_cast<float>(slot) : 89.6f;
    return {x, columns_top(area) + top + 10.2f};
  }
  // A point `share` of the way up a slider.
  std::pair<float, float> slider_point(std::optional<int> area, int column, float share) const {
    return {column_x(area, column) + 5.0f,
            columns_top(area) + kSliderHeight - share * kSliderHeight};
  }

  void click(std::pair<float, float> at) {
    h.click(at.first, at.second);
    h.frames(2);
  }
  // The last frame's text ops that read `text` exactly.
  std::vector<varne::PaintOp> texts(std::string_view text) const {
    std::vector<varne::PaintOp> out;
    for (const varne::PaintOp& op : h.ops()) {
      if (op.kind == varne::PaintOp::Kind::Text && op.text == text) out.push_back(op);
    }
    return out;
  }
  // Clicks the middle of the first text that reads `text`; false when none was drawn.
  bool click_text(std::string_view text) {
    const std::vector<varne::PaintOp> found = texts(text);
    if (found.empty()) return false;
    const varne::Rect& r = found.front().rect;
    click({(r.x0 + r.x1) * 0.5f, (r.y0 + r.y1) * 0.5f});
    return true;
  }
  // Runs `body` in place of a frame (to measure with the page's fonts), then an editor frame
  // again, so that input still finds the page's widgets.
  void measure(const std::function<void(varne::Ui&)>& body) {
    h.frame(body);
    h.frame();
  }
  // Moves the clock so the next frame falls in the shown half of a learn mark's blink.
  void to_blink_on() {
    const double t = h.ui().time();
    h.ui().advance(0.2 - std::fmod(t, 0.2) + 0.02);
  }

  const macros::Split& kit_split() const { return kit_; }
  const macros::Split& sound_split() const { return sound_; }

 private:
  macros::Split kit_;
  macros::Split sound_;
};

}  // namespace dobrix::testing
