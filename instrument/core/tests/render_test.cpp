#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <span>
#include <vector>

#include "framework/core/denormal_guard.h"
#include "instrument/core/engine.h"
#include "instrument/core/engine_math.h"
#include "instrument/core/tests/engine_test_util.h"
#include "instrument/core/tests/render_script.h"
#include "instrument/core/value_maps.h"
#include "instrument/core/viz.h"
#include "testing/alloc_counter.h"

namespace dobrix {
namespace {

using test::kTrigger;
using test::make_engine;
using test::test_kit;

constexpr float kRate = 48000.0f;

// The clock after `frames` frames from `start` at 120 beats per minute, added up as the engine
// does.
double clock_after(double start, int frames) {
  const double b = 120.0 / 60.0 / double(kRate);
  for (int i = 0; i < frames; ++i) start += b;
  return start;
}

struct Buffers {
  std::vector<float> left, right;
  explicit Buffers(std::size_t n, float fill = 0.0f) : left(n, fill), right(n, fill) {}
};

TEST(Render, RendersTheShorterBufferAndLeavesTheRest) {
  varne::DenormalGuard ftz;
  const Patch kit = test_kit();
  auto e = make_engine(kRate);
  e->note_on_channel(kit, 0, kTrigger[0], 1.0f);
  std::vector<float> left(100, 7.0f), right(80, 7.0f);
  e->render(kit, left, right);
  EXPECT_EQ(e->stats().voice_samples, 80u);
  for (std::size_t i = 80; i < 100; ++i) ASSERT_EQ(left[i], 7.0f) << i;
  bool sounded = false;
  for (std::size_t i = 0; i < 80; ++i) sounded = sounded || left[i] != 7.0f;
  EXPECT_TRUE(sounded);

  // The frame count limits further; it never reaches past the buffers.
  const struct { std::size_t frames, rendered; } cases[] = {{30, 30}, {500, 80}, {0, 0}};
  for (const auto& c : cases) {
    auto f = make_engine(kRate);
    std::fill(left.begin(), left.end(), 7.0f);
    f->render(kit, left, right, c.frames);
    EXPECT_EQ(f->clock, clock_after(0.0, int(c.rendered))) << c.frames;
    EXPECT_EQ(left[c.rendered], 7.0f) << c.frames;
  }
}

TEST(Render, SubBlocksOfAtMost64Frames) {
  varne::DenormalGuard ftz;
  const Patch kit = test_kit();
  const struct {
    std::size_t frames;
    uint64_t sub_blocks;
  } cases[] = {{200, 4}, {64, 1}, {65, 2}, {1, 1}, {0, 0}};
  for (const auto& c : cases) {
    auto e = make_engine(kRate);
    e->note_on_channel(kit, 0, kTrigger[0], 1.0f);
    Buffers b(c.frames);
    e->render(kit, b.left, b.right);
    EXPECT_EQ(e->stats().sub_blocks, c.sub_blocks) << c.frames;
    EXPECT_EQ(e->stats().voice_samples, c.frames) << c.frames;
  }
}

// A live train of sound 0 with no voice playing, its next hit `frames` frames ahead.
void arm_train(Engine& e, const Patch& kit, int frames) {
  e.note_on_channel(kit, 0, uint8_t(kTrigger[0] + 12), 1.0f);
  for (Voice& v : e.slots) v.active = false;
  e.strikes[0].next_at = clock_after(e.clock, frames);
}

TEST(Render, AHitEndsTheSubBlockAndFiresOnItsFrame) {
  varne::DenormalGuard ftz;
  const Patch kit = test_kit();
  auto e = make_engine(kRate);
  arm_train(*e, kit, 10);
  Buffers b(64);
  e->render(kit, b.left, b.right);
  EXPECT_EQ(e->stats().hits, 1u);
  EXPECT_EQ(e->stats().sub_blocks, 2u);
  // The voice of the hit played from frame 10 to the end: 54 frames.
  EXPECT_EQ(e->stats().voice_samples, 54u);
  for (int i = 0; i < 10; ++i) ASSERT_EQ(b.left[std::size_t(i)], 0.0f) << i;

  // The same hit reached by two calls: nothing fires in the first ten frames.
  auto f = make_engine(kRate);
  arm_train(*f, kit, 10);
  Buffers c(10);
  f->render(kit, c.left, c.right);
  EXPECT_EQ(f->stats().hits, 0u);
  f->render(kit, c.left, c.right, 1);
  EXPECT_EQ(f->stats().hits, 1u);
}

TEST(Render, AHitOneFrameShortOfTheAccumulatedClockStillFires) {
  varne::DenormalGuard ftz;
  const Patch kit = test_kit();
  auto e = make_engine(kRate);
  arm_train(*e, kit, 10);
  // Just past the clock after 10 frames: due on frame 11, never skipped.
  e->strikes[0].next_at = std::nextafter(e->strikes[0].next_at, 1.0);
  Buffers b(64);
  e->render(kit, b.left, b.right);
  EXPECT_EQ(e->stats().hits, 1u);
  EXPECT_EQ(e->stats().voice_samples, 53u);
}

TEST(Render, ZeroFramesOnlyFollowsAChangedPressureSource) {
  varne::DenormalGuard ftz;
  Patch kit = test_kit();
  auto e = make_engine(kRate);
  e->note_on_channel(kit, 0, uint8_t(kTrigger[0] + 12), 1.0f);
  ASSERT_EQ(e->strikes[0].source, PressureSource::chan);
  kit.sounds[0].pressure = PressureSource::poly;
  const StrikeState before = e->strikes[0];
  Buffers b(8, 5.0f);
  e->render(kit, b.left, b.right, 0);
  StrikeState expected = before;
  expected.source = PressureSource::poly;
  EXPECT_EQ(e->strikes[0], expected);
  EXPECT_EQ(e->clock, 0.0);
  EXPECT_EQ(e->stats().sub_blocks, 0u);
  EXPECT_EQ(b.left, std::vector<float>(8, 5.0f));
}

TEST(Render, MutedSoundMovesItsMeterAndAddsNothing) {
  varne::DenormalGuard ftz;
  Patch kit = test_kit();
  kit.mixer.mute[0] = true;
  auto e = make_engine(kRate);
  e->note_on_channel(kit, 0, kTrigger[0], 1.0f);
  Buffers b(480);
  e->render(kit, b.left, b.right);
  EXPECT_GT(e->sound_peak[0][0], 0.0f);
  EXPECT_EQ(b.left, std::vector<float>(480, 0.0f));
  EXPECT_EQ(e->master_peak[0], 0.0f);
}

// Renders the same notes, eight voices on each sound, with the given mixer, in host blocks of
// `block` frames.
Buffers render_mix(const Mixer& mixer, std::size_t block = 2000) {
  Patch kit = test_kit();
  kit.mixer = mixer;
  for (Sound& sound : kit.sounds) sound.voices = 8;
  auto e = make_engine(kRate);
  for (int s = 0; s < kSounds; ++s)
    for (int k = 0; k < 8; ++k) e->note_on_channel(kit, 0, kTrigger[std::size_t(s)], 1.0f);
  Buffers b(2000);
  for (std::size_t pos = 0; pos < b.left.size(); pos += block) {
    const std::size_t n = std::min(block, b.left.size() - pos);
    e->render(kit, std::span(b.left).subspan(pos, n), std::span(b.right).subspan(pos, n));
  }
  return b;
}

// Every frame is the one at full level times the master level, and with the clip its tanh, to
// the bit: in blocks whose sub-blocks end on every frame of a register of four as well.
TEST(Render, MasterLevelAndSoftClip) {
  varne::DenormalGuard ftz;
  Mixer plain;
  plain.master = 127;
  const Buffers a = render_mix(plain);
  float loudest = 0.0f;
  for (float x : a.left) loudest = std::max(loudest, std::fabs(x));
  EXPECT_GT(loudest, 1.0f);  // the clip has work to do
  const auto bits = [](float x) { return std::bit_cast<uint32_t>(x); };
  for (const int32_t master : {127, 90}) {
    for (const bool clip : {false, true}) {
      for (const std::size_t block : {2000u, 37u, 6u}) {
        Mixer mixer = plain;
        mixer.master = master;
        mixer.soft_clip = clip;
        const Buffers c = render_mix(mixer, block);
        const float gain = float(master) / 127.0f;
        const auto stage = [&](float x) { return clip ? emath::tanh(x * gain) : x * gain; };
        for (std::size_t i = 0; i < a.left.size(); ++i) {
          ASSERT_EQ(bits(c.left[i]), bits(stage(a.left[i])))
              << "master " << master << " clip " << clip << " block " << block << " frame " << i;
          ASSERT_EQ(bits(c.right[i]), bits(stage(a.right[i])))
              << "master " << master << " clip " << clip << " block " << block << " frame " << i;
        }
      }
    }
  }

  Mixer silent;
  silent.master = 0;
  const Buffers z = render_mix(silent);
  for (float x : z.left) ASSERT_EQ(x, 0.0f);
}

// A meter that starts at 0 takes the largest magnitude of one sub-block, whatever its length.
TEST(Render, MetersTakeTheLoudestSampleOfASubBlock) {
  varne::DenormalGuard ftz;
  const Patch kit = test_kit();
  for (std::size_t frames = 1; frames <= 64; ++frames) {
    SCOPED_TRACE(frames);
    auto e = make_engine(kRate);
    for (const std::size_t s : {0u, 1u, 4u}) e->note_on_channel(kit, 0, kTrigger[s], 1.0f);
    // Then into a stretch of the sounds that falls elsewhere for each length.
    Buffers warm(64 * (1 + frames % 5));
    e->render(kit, warm.left, warm.right);
    e->master_peak = {0.0f, 0.0f};
    Buffers b(frames);
    e->render(kit, b.left, b.right);
    ASSERT_EQ(e->stats().sub_blocks, 2u + frames % 5);
    float l = 0.0f;
    float r = 0.0f;
    for (std::size_t i = 0; i < frames; ++i) {
      l = std::max(l, std::fabs(b.left[i]));
      r = std::max(r, std::fabs(b.right[i]));
    }
    EXPECT_GT(l, 0.0f);
    EXPECT_EQ(e->master_peak[0], l);
    EXPECT_EQ(e->master_peak[1], r);
  }
}

// A sound that plays alone at the full master level meters the frames it gives the output, to
// the bit, whatever the length of the sub-block: voices panned apart, several at once.
TEST(Render, ASoundAloneMetersTheFramesItGives) {
  varne::DenormalGuard ftz;
  Patch kit = test_kit();
  kit.mixer.master = 127;
  kit.sounds[0].voices = 3;
  kit.sounds[0].pan = 45;
  for (std::size_t frames = 1; frames <= 64; ++frames) {
    SCOPED_TRACE(frames);
    auto e = make_engine(kRate);
    for (int k = 0; k < 3; ++k) e->note_on_channel(kit, 0, kTrigger[0], 0.4f + 0.3f * float(k));
    Buffers warm(64 * (1 + frames % 3));
    e->render(kit, warm.left, warm.right);
    e->master_peak = {0.0f, 0.0f};
    e->sound_peak[0] = {0.0f, 0.0f};
    Buffers b(frames);
    e->render(kit, b.left, b.right);
    EXPECT_GT(e->master_peak[1], e->master_peak[0]);
    EXPECT_EQ(std::bit_cast<uint64_t>(e->sound_peak[0]), std::bit_cast<uint64_t>(e->master_peak));
  }
}

TEST(Render, MetersFallToOneOverEIn200Ms) {
  varne::DenormalGuard ftz;
  const Patch kit = test_kit();
  auto e = make_engine(kRate);
  e->sound_peak[2] = {1.0f, 0.5f};
  e->master_peak = {1.0f, NAN};
  Buffers b(9600);
  e->render(kit, b.left, b.right);
  const float expected = std::exp(-1.0f);
  EXPECT_NEAR(e->sound_peak[2][0], expected, expected * 1e-5f);
  EXPECT_NEAR(e->sound_peak[2][1], 0.5f * expected, expected * 1e-5f);
  EXPECT_NEAR(e->master_peak[0], expected, expected * 1e-5f);
  EXPECT_EQ(e->master_peak[1], 0.0f);  // a broken meter starts again from 0
}

TEST(Render, ClockAndTempoRule) {
  varne::DenormalGuard ftz;
  const Patch kit = test_kit();
  const struct {
    const char* name;
    bool override_on;
    float kit_tempo, host_tempo, tempo;
  } cases[] = {
      {"no override, no host", false, 90.0f, 0.0f, 120.0f},
      {"host of 1 is none", false, 90.0f, 1.0f, 120.0f},
      {"host", false, 90.0f, 60.0f, 60.0f},
      {"override", true, 90.0f, 60.0f, 90.0f},
      {"override below 1", true, 0.25f, 60.0f, 1.0f},
      {"override not a number", true, NAN, 60.0f, 1.0f},
      {"host not a number", false, 90.0f, NAN, 120.0f},
  };
  for (const auto& c : cases) {
    auto e = make_engine(kRate);
    e->set_clock_override(c.override_on);
    e->set_kit_tempo(c.kit_tempo);
    e->set_host_tempo(c.host_tempo);
    e->set_host_playing(true);
    e->set_host_beats(7.0);
    Buffers b(24000);
    e->render(kit, b.left, b.right);
    EXPECT_EQ(e->tempo, c.tempo) << c.name;
    EXPECT_NEAR(e->clock, double(c.tempo) / 120.0, 1e-9) << c.name;
  }
}

TEST(Render, BlockSizeInvariance) {
  varne::DenormalGuard ftz;
  const test::RenderScript script = test::ten_second_script();
  const test::Rendered first_run = test::run_script(script, 1);
  const std::vector<float>& reference = first_run.left;
  ASSERT_EQ(reference.size(), script.frames);
  EXPECT_GT(first_run.stats.hits, 50u);
  float loudest = 0.0f;
  for (float x : reference) loudest = std::max(loudest, std::fabs(x));
  EXPECT_GT(loudest, 0.01f);
  for (std::size_t block : {7u, 64u, 480u, 8192u}) {
    const test::Rendered r = test::run_script(script, block);
    ASSERT_EQ(r.left.size(), reference.size());
    std::size_t first = r.left.size();
    for (std::size_t i = 0; i < r.left.size() && first == r.left.size(); ++i)
      if (!(r.left[i] == reference[i])) first = i;
    EXPECT_EQ(first, r.left.size()) << "block " << block << " differs from frame " << first;
    EXPECT_EQ(r.right, first_run.right) << "block " << block;
  }
}

// One display step of an LFO without humanise, from `phase`.
float stepped(float phase, float hz) {
  float p = phase + clampf(hz * 0.01f, -0.99f, 0.99f);
  p -= std::trunc(p);
  return p;
}

TEST(Render, LfoDisplayFollowsTheShownSoundAndRunsOnAfterItsLastVoice) {
  varne::DenormalGuard ftz;
  Patch kit = test_kit();
  Sound& sound = kit.sounds[2];
  sound.voices = 4;
  sound.lfo[0].rate = 100;
  sound.lfo[1].rate = 50;
  sound.lfo[1].humanise = 127;
  auto e = make_engine(kRate);
  e->set_shown(uint8_t(2));
  Buffers b(480);

  // While voices play, the display shows the newest one; its rate has no humanise swing.
  e->note_on_channel(kit, 0, kTrigger[2], 1.0f);
  e->render(kit, b.left, b.right);
  e->note_on_channel(kit, 0, kTrigger[2], 0.5f);
  e->render(kit, b.left, b.right);
  const int newest = test::newest_slot(*e, 2);
  ASSERT_GE(newest, 0);
  EXPECT_TRUE(e->snapshot_valid);
  EXPECT_EQ(e->snapshot_slot, newest);
  for (std::size_t l = 0; l < kLfos; ++l) {
    EXPECT_EQ(e->lfo_phase[2][l], e->slot(2, newest).lfos[l].phase) << l;
    EXPECT_EQ(e->lfo_output[2][l], e->slot(2, newest).lfos[l].output) << l;
  }
  EXPECT_EQ(e->lfo_hz[2][0], rate_hz(100.0f));
  EXPECT_EQ(e->lfo_hz[2][1], rate_hz(50.0f));

  // The last voice ends: the display takes over its LFOs where they stopped.
  e->note_off_channel(kit, 0, kTrigger[2]);
  e->note_off_channel(kit, 0, kTrigger[2]);
  for (int i = 0; i < 2000 && test::count_active(*e, 2) > 0; ++i)
    e->render(kit, std::span(b.left).first(64), std::span(b.right).first(64));
  ASSERT_EQ(test::count_active(*e, 2), 0);
  EXPECT_FALSE(e->snapshot_valid);
  EXPECT_EQ(e->display_owner, uint8_t(2));
  const Voice& last = e->slot(2, e->snapshot_slot);
  EXPECT_EQ(e->display_lfos, last.lfos);
  float phase = last.lfos[0].phase;
  EXPECT_EQ(e->lfo_phase[2][0], phase);

  // Then one 10 ms step per 480 frames.
  e->render(kit, std::span(b.left).first(479), std::span(b.right).first(479));
  EXPECT_EQ(e->lfo_phase[2][0], phase);
  e->render(kit, std::span(b.left).first(1), std::span(b.right).first(1));
  phase = stepped(phase, rate_hz(100.0f));
  EXPECT_EQ(e->lfo_phase[2][0], phase);
  EXPECT_EQ(e->lfo_hz[2][0], rate_hz(100.0f));
  for (int i = 0; i < 3; ++i) {
    e->render(kit, b.left, b.right);
    phase = stepped(phase, rate_hz(100.0f));
  }
  EXPECT_EQ(e->lfo_phase[2][0], phase);

  // Showing another sound resets the bookkeeping; the new sound starts its own display.
  e->render(kit, std::span(b.left).first(100), std::span(b.right).first(100));
  EXPECT_GT(e->display_acc, 0.0f);
  e->set_shown(uint8_t(3));
  EXPECT_FALSE(e->snapshot_valid);
  EXPECT_FALSE(e->display_owner.has_value());
  EXPECT_EQ(e->display_acc, 0.0f);
  e->render(kit, b.left, b.right);
  EXPECT_EQ(e->display_owner, uint8_t(3));
  EXPECT_EQ(e->lfo_phase[2][0], phase);  // the old sound's display stays as it was
}

TEST(Render, NothingAllocatesOverTheScript) {
  varne::DenormalGuard ftz;
  const test::RenderScript script = test::ten_second_script();
  auto e = make_engine(kRate);
  Patch kit = script.kit;
  Viz viz;
  GlideMail mail;
  std::vector<float> left(script.frames), right(script.frames);
  e->set_shown(uint8_t(2));
  int block = 0;
  testing::AllocCounter counter;
  test::play_script(*e, kit, script, 480, left, right, [&](Engine& en, Patch& k) {
    if (block % 50 == 0) mail.post_global({{64, 10, 127}, 2.0});
    if (block % 70 == 0) mail.post_sound(std::size_t(block % kSounds), {{5, 6, 7}, 0.5});
    ++block;
    en.take_macro_glides(mail, k);
    en.advance_macro_glides(k);
    en.publish(viz, k);
  });
  EXPECT_EQ(counter.count(), 0u);
  EXPECT_GT(block, 1000);
}

}  // namespace
}  // namespace dobrix
