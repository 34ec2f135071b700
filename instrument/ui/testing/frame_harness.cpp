/*
 * Drives a toolkit harness one pass at a time and hands each screen pass the view, patch, host and
 * viz held here. Both public constructors delegate to the private one, which resets the
 * process-wide state and runs an empty pass. Pointer input is scaled and queued on the toolkit
 * harness, so a test gives its input first and calls frame() afterwards.
 */
#include "instrument/ui/testing/frame_harness.h"

#include "instrument/ui/files/busy.h"
#include "instrument/ui/prefs/keys_cache.h"
#include "instrument/ui/theme/theme.h"

namespace dobrix::testing {

void reset_editor_process_state() {
  keys::reset_cache_for_tests();
  theme::set_scale(1.0f);
  files::BUSY.store(false);
}

FrameHarness::FrameHarness(float scale, Screen screen_fn)
    : FrameHarness(scale, std::make_unique<RecordingHost>(), nullptr, std::move(screen_fn)) {}

FrameHarness::FrameHarness(float scale, HostSurface& host, Screen screen_fn)
    : FrameHarness(scale, nullptr, &host, std::move(screen_fn)) {}

// `host_` may be bound from `own_host_`, so `own_host_` must stay declared before it in the class.
// A host passed in is only referenced and has to outlive the harness.
FrameHarness::FrameHarness(float scale, std::unique_ptr<RecordingHost> own, HostSurface* host,
                           Screen screen_fn)
    : screen(std::move(screen_fn)),
      scale_(scale),
      own_host_(std::move(own)),
      host_(host != nullptr ? *host : *own_host_),
      ui_(theme::BASE_WIDTH * scale, theme::BASE_HEIGHT * scale) {
  reset_editor_process_state();
  // Before any input is queued, so that the idle frame takes none of it.
  ui_.frame([](varne::Ui&) {});
}

bool FrameHarness::frame() {
  // A window forgets the claims before each pass; the harness reads the last pass's.
  ui_.context().clear_claims();
  bool changed = false;
  ui_.frame([&](varne::Ui& ui) {
    if (screen) changed = screen(ui, view, patch, host_, *viz);
  });
  return changed;
}

void FrameHarness::frame(const std::function<void(varne::Ui&)>& body) {
  ui_.context().clear_claims();
  ui_.frame(body);
}

void FrameHarness::move(float x, float y) { ui_.move(x * scale_, y * scale_); }
void FrameHarness::press(float x, float y, int button) {
  ui_.press(x * scale_, y * scale_, button);
}
void FrameHarness::release(float x, float y, int button) {
  ui_.release(x * scale_, y * scale_, button);
}
void FrameHarness::click(float x, float y, int button) {
  ui_.click(x * scale_, y * scale_, button);
}

void FrameHarness::drag(std::pair<float, float> from, std::pair<float, float> to, int steps) {
  press(from.first, from.second);
  frame();
  // From x 0 to 10 in 2 steps, t is 0.5 and then 1, so the pointer visits 5 and 10. With 0 steps
  // the loop is skipped and only the release carries the end point.
  for (int i = 1; i <= steps; ++i) {
    float t = static_cast<float>(i) / static_cast<float>(steps);
    move(from.first + (to.first - from.first) * t, from.second + (to.second - from.second) * t);
    frame();
  }
  release(to.first, to.second);
  frame();
}

std::vector<varne::UiKey> FrameHarness::claimed_keys() {
  return ui_.context().claimed_keys();
}

}  // namespace dobrix::testing
