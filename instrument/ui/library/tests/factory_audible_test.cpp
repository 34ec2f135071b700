/*
 * Plays the factory sounds and each pad of the demo kits through the real engine and judges the
 * audio. Every sound is rendered for one second by a fresh engine, so no tail of an earlier note
 * leaks in. The peak must be finite and loud enough, and the factory renders are kept so that each
 * pair can be compared for difference.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "assets/factory_sounds.h"
#include "framework/core/denormal_guard.h"
#include "instrument/core/engine.h"
#include "instrument/ui/library/factory_kits.h"

namespace dobrix {
namespace {

constexpr int kRate = 48000;

// One second of one note at full velocity, left and right interleaved.
std::vector<float> render_note(const Patch& kit, uint8_t note) {
  varne::DenormalGuard ftz;
  auto engine = std::make_unique<Engine>(float(kRate));
  engine->note_on_channel(kit, 0, note, 1.0f);
  std::vector<float> left(kRate), right(kRate);
  // The last block is shorter: 48000 samples make 93 blocks of 512 and one of 384.
  for (std::size_t pos = 0; pos < left.size(); pos += 512) {
    const std::size_t n = std::min<std::size_t>(512, left.size() - pos);
    engine->render(kit, std::span(left).subspan(pos, n), std::span(right).subspan(pos, n));
  }
  std::vector<float> out;
  out.reserve(2 * left.size());
  for (std::size_t i = 0; i < left.size(); ++i) {
    out.push_back(left[i]);
    out.push_back(right[i]);
  }
  return out;
}

// Peak, or -1 when a sample is not finite.
float peak_of(const std::vector<float>& out) {
  float peak = 0.0f;
  for (float v : out) {
    // NaN has to be caught by hand, because std::max(peak, NaN) returns peak and would hide it.
    // The -1 then fails the caller's threshold.
    if (!std::isfinite(v)) return -1.0f;
    peak = std::max(peak, std::fabs(v));
  }
  return peak;
}

double rms_of(const std::vector<float>& out) {
  double sum = 0.0;
  for (float v : out) sum += double(v) * double(v);
  return std::sqrt(sum / double(out.size()));
}

TEST(FactoryContent, Audible) {
  struct Render {
    std::string name;
    std::vector<float> out;
  };
  std::vector<Render> renders;
  auto play = [&](std::string name, std::string_view text) {
    std::optional<Sound> sound = Sound::from_json(text);
    // A failed assertion returns from the lambda only: that sound is left out of `renders` and the
    // loop goes on.
    ASSERT_TRUE(sound) << name;
    Patch kit = Patch::initial();
    // All sounds are put on the same note, so the comparison below measures the sound and not its
    // pitch.
    sound->note = 48;
    kit.sounds[0] = *sound;
    renders.push_back({std::move(name), render_note(kit, 48)});
    const float peak = peak_of(renders.back().out);
    EXPECT_GE(peak, 0.05f) << renders.back().name << (peak < 0 ? ": not finite" : "");
  };
  play("init", presets::INIT_SOUND);
  for (const presets::FactorySound& f : presets::FACTORY_SOUNDS) {
    play(std::string(f.category) + " " + std::string(f.name), f.text);
  }

  // No two sounds are the same sound.
  std::vector<double> rms;
  for (const Render& r : renders) rms.push_back(rms_of(r.out));
  for (std::size_t i = 0; i < renders.size(); ++i) {
    for (std::size_t j = i + 1; j < renders.size(); ++j) {
      double diff = 0.0;
      for (std::size_t k = 0; k < renders[i].out.size(); ++k) {
        // Renders have equal length, so one index serves both.
        const double d = double(renders[i].out[k]) - double(renders[j].out[k]);
        diff += d * d;
      }
      diff = std::sqrt(diff / double(renders[i].out.size()));
      // The RMS of the difference must reach 5% of the louder sound's RMS. For 0.2 and 0.1 that is
      // 0.01; two equal renders give 0 and fail.
      EXPECT_GE(diff, 0.05 * std::max(rms[i], rms[j]))
          << renders[i].name << " and " << renders[j].name;
    }
  }

  for (int k = 0; k < kits::kDemoKits; ++k) {
    const Patch kit = kits::demo_patch(k);
    for (const Sound& sound : kit.sounds) {
      // Here each pad is played inside its own kit, by the note the kit gives it.
      const float peak = peak_of(render_note(kit, sound.note));
      EXPECT_GE(peak, 0.05f) << "demo kit " << k + 1 << ", note " << int(sound.note);
    }
  }
}

}  // namespace
}  // namespace dobrix
