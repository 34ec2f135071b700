/*
 * Renders one take with a newly built engine. The buffers are zeroed and the pads struck before
 * the first block; the loop then fills the take until its end, or until no voice is active after
 * the release.
 */
#include "tools/factory_report/render.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "framework/core/denormal_guard.h"
#include "instrument/core/engine.h"

namespace dobrix::report {

namespace {

constexpr std::size_t kBlock = 256;

bool all_ended(const Engine& engine) {
  return std::none_of(engine.slots.begin(), engine.slots.end(),
                      [](const Voice& v) { return v.active; });
}

}  // namespace

StereoTake render(const Patch& kit, std::span<const int> pads, float velocity,
                  double note_seconds, double seconds) {
  varne::DenormalGuard ftz;
  auto engine = std::make_unique<Engine>(kRate);
  StereoTake take;
  const auto total = std::size_t(std::lround(seconds * double(kRate)));
  take.left.assign(total, 0.0f);
  take.right.assign(total, 0.0f);
  const std::size_t release_at =
      note_seconds < 0.0 ? total : std::size_t(std::lround(note_seconds * double(kRate)));
  for (int p : pads) engine->note_on_channel(kit, 0, kit.sounds[std::size_t(p)].note, velocity);

  bool released = false;
  for (std::size_t pos = 0; pos < total;) {
    if (!released && pos == release_at) {
      for (int p : pads) engine->note_off_channel(kit, 0, kit.sounds[std::size_t(p)].note);
      released = true;
    }
    // A held take has release_at equal to total, so it never gets here released and renders in
    // full.
    if (released && all_ended(*engine)) break;
    std::size_t n = std::min(kBlock, total - pos);
    // Cuts the block so that pos lands exactly on release_at, which the equality test above relies
    // on: for 0.1 s, frame 4800, 18 full blocks reach 4608 and the next takes 192.
    if (!released && release_at > pos) n = std::min(n, release_at - pos);
    engine->render(kit, std::span(take.left).subspan(pos, n),
                   std::span(take.right).subspan(pos, n));
    pos += n;
  }
  return take;
}

}  // namespace dobrix::report
