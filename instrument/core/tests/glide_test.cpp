/*
 * Checks how macro values move towards ordered targets along a smoothstep curve, with time counted
 * in beats. The table cases follow one path: an order is posted to a mailbox, a take at the
 * current beat turns it into a running glide, and an advance writes rounded values into the kit.
 * The later tests look at single parts: a mailbox after a failed copy, the rounding of one run, a
 * glide setting's length, and the engine counting beats from rendered frames.
 */
#include "instrument/core/glide.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <stdexcept>
#include <vector>

#include "framework/core/denormal_guard.h"
#include "instrument/core/engine.h"
#include "instrument/core/tests/engine_test_util.h"

namespace dobrix {
namespace {

std::array<int32_t, kKitMacros> kit_values(const Patch& kit) {
  std::array<int32_t, kKitMacros> v{};
  for (std::size_t k = 0; k < v.size(); ++k) v[k] = kit.macros[k].value;
  return v;
}

std::array<int32_t, kSoundMacros> sound_values(const Patch& kit, std::size_t s) {
  std::array<int32_t, kSoundMacros> v{};
  for (std::size_t k = 0; k < v.size(); ++k) v[k] = kit.sounds[s].macros[k].value;
  return v;
}

KitGlideOrder kit_order(int32_t value, double beats) {
  KitGlideOrder o;
  o.values.fill(value);
  o.beats = beats;
  return o;
}

struct Rig {
  GlideMail mail;
  Glides glides;
  Patch kit;

  // One block at beat `now`. Taking first lets an order posted before the step start at this very
  // beat; the advance then sees zero beats elapsed, which leaves a timed glide at its start values
  // but completes one of 0 beats at once.
  void step(double now) {
    glides.take(mail, kit, now);
    glides.advance(kit, now);
  }
};

TEST(Glide, EdgeCases) {
  const struct {
    const char* name;
    std::function<void(Rig&)> run;
  } cases[] = {
      {"beats 0 clamps the targets and stops the glide of that set",
       [](Rig& r) {
         r.mail.post_global(kit_order(100, 4.0));
         r.step(0.0);
         r.step(1.0);
         ASSERT_TRUE(r.glides.global.running);
         KitGlideOrder o = kit_order(64, 0.0);
         o.values[0] = -5;
         o.values[1] = 300;
         r.mail.post_global(o);
         r.step(1.5);
         std::array<int32_t, kKitMacros> expected;
         expected.fill(64);
         expected[0] = 0;
         expected[1] = 127;
         EXPECT_EQ(kit_values(r.kit), expected);
         EXPECT_FALSE(r.glides.global.running);
         // Beat 3 still lies within the first order's span of 0 to 4, so a glide that had survived
         // would move the macros here.
         r.step(3.0);
         EXPECT_EQ(kit_values(r.kit), expected);
       }},
      {"one beat from 0 to 127: 64 half way, 127 once a beat has passed",
       [](Rig& r) {
         for (Macro& m : r.kit.macros) m.value = 0;
         r.mail.post_global(kit_order(127, 1.0));
         r.step(10.0);
         r.step(10.5);  // 0.25 s at 120 beats per minute
         EXPECT_EQ(r.kit.macros[0].value, 64);
         r.step(10.75);
         EXPECT_EQ(r.kit.macros[0].value, 107);  // 127 × 0.84375 = 107.16
         // At 0.999 of the beat the value already rounds to 127, so the flag shows that the glide
         // ends by time, not on reaching its target.
         r.step(10.999);
         EXPECT_TRUE(r.glides.global.running);
         r.step(11.0);
         EXPECT_EQ(r.kit.macros[15].value, 127);
         EXPECT_FALSE(r.glides.global.running);
       }},
      {"the block that takes the order moves nothing",
       [](Rig& r) {
         const auto before = kit_values(r.kit);
         r.mail.post_global(kit_order(127, 2.0));
         r.step(5.0);
         EXPECT_EQ(kit_values(r.kit), before);
         EXPECT_TRUE(r.glides.global.running);
         EXPECT_EQ(r.glides.global.written, before);
       }},
      {"of two posts before a take only the second applies",
       [](Rig& r) {
         r.mail.post_sound(2, {{1, 1, 1, 1, 1, 1, 1, 1}, 0.0});
         r.mail.post_sound(2, {{9, 8, 7, 6, 5, 4, 3, 2}, 0.0});
         r.step(0.0);
         EXPECT_EQ(sound_values(r.kit, 2), (std::array<int32_t, 8>{9, 8, 7, 6, 5, 4, 3, 2}));
         EXPECT_FALSE(r.mail.take_sound(2).has_value());
       }},
      {"a macro set by a controller leaves the glide, the others go on",
       [](Rig& r) {
         for (Macro& m : r.kit.macros) m.value = 0;
         r.mail.post_global(kit_order(100, 1.0));
         r.step(0.0);
         r.step(0.5);
         r.kit.macros[3].value = 10;
         // Macro 3 held 50 from the glide at beat 0.5. Now the glide would put 84 there (100 ×
         // 0.84375), but the 10 must stand.
         r.step(0.75);
         EXPECT_EQ(r.kit.macros[3].value, 10);
         EXPECT_FALSE(r.glides.global.moving[3]);
         r.step(1.0);
         auto expected = kit_order(100, 0.0).values;
         expected[3] = 10;
         EXPECT_EQ(kit_values(r.kit), expected);
       }},
      {"a second order restarts from the values reached, every macro moving",
       [](Rig& r) {
         for (Macro& m : r.kit.sounds[1].macros) m.value = 0;
         r.mail.post_sound(1, {{100, 100, 100, 100, 100, 100, 100, 100}, 1.0});
         r.step(0.0);
         r.step(0.5);
         r.kit.sounds[1].macros[0].value = 7;  // taken over
         // Smoothstep at 0.6 is 0.648, so the macros still gliding reach 65 while macro 0 keeps 7.
         r.step(0.6);
         const auto reached = sound_values(r.kit, 1);
         r.mail.post_sound(1, {{20, 20, 20, 20, 20, 20, 20, 20}, 2.0});
         // The new run starts at beat 0.7 from the 7 and the 65s, though the old one was due at
         // 1.0. A jump back to 0 or on to 20 would show here.
         r.step(0.7);
         EXPECT_EQ(sound_values(r.kit, 1), reached);
         for (std::size_t k = 0; k < kSoundMacros; ++k) {
           EXPECT_TRUE(r.glides.per_sound[1].moving[k]) << k;
           EXPECT_EQ(r.glides.per_sound[1].from[k], float(reached[k])) << k;
         }
         r.step(2.7);
         EXPECT_EQ(sound_values(r.kit, 1),
                   (std::array<int32_t, 8>{20, 20, 20, 20, 20, 20, 20, 20}));
       }},
      {"targets equal to the present values run to the end and change nothing",
       [](Rig& r) {
         const auto before = sound_values(r.kit, 4);
         SoundGlideOrder o{before, 1.0};
         r.mail.post_sound(4, o);
         r.step(0.0);
         r.step(0.5);
         EXPECT_TRUE(r.glides.per_sound[4].running);
         EXPECT_EQ(sound_values(r.kit, 4), before);
         r.step(1.0);
         EXPECT_FALSE(r.glides.per_sound[4].running);
         EXPECT_EQ(sound_values(r.kit, 4), before);
       }},
      {"sound index 6 is ignored by post and gives none on take",
       [](Rig& r) {
         const Patch before = r.kit;
         r.mail.post_sound(6, {{1, 2, 3, 4, 5, 6, 7, 8}, 0.0});
         EXPECT_FALSE(r.mail.take_sound(6).has_value());
         for (std::size_t s = 0; s < kSounds; ++s)
           EXPECT_FALSE(r.mail.take_sound(s).has_value()) << s;
         r.step(0.0);
         EXPECT_EQ(r.kit, before);
       }},
      {"sets without an order are left alone; the kit order goes before the sounds'",
       [](Rig& r) {
         r.mail.post_global(kit_order(30, 0.0));
         r.mail.post_sound(0, {{40, 40, 40, 40, 40, 40, 40, 40}, 1.0});
         r.step(0.0);
         // With 0 beats the kit's order is done within the step, while the sound's order of one
         // beat has just begun.
         EXPECT_EQ(r.kit.macros[0].value, 30);
         EXPECT_TRUE(r.glides.per_sound[0].running);
         for (std::size_t s = 1; s < kSounds; ++s) EXPECT_FALSE(r.glides.per_sound[s].running) << s;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    rig.kit = test::test_kit();
    c.run(rig);
  }
}

// An order whose copy can fail: glide orders never fail, so only this shows what happens to a
// mailbox whose holder leaves through an exception.
struct FragileOrder {
  int value = 0;
  bool fails = false;

  FragileOrder(int v, bool f) : value(v), fails(f) {}
  // Declaring a copy constructor leaves the class without a move, so a temporary handed to the
  // mailbox is copied as well and can fail.
  FragileOrder(const FragileOrder& other) : value(other.value), fails(other.fails) {
    if (fails) throw std::runtime_error("copy failed");
  }
  FragileOrder& operator=(const FragileOrder& other) {
    if (other.fails) throw std::runtime_error("copy failed");
    value = other.value;
    return *this;
  }
};

// The failed post costs the earlier one too: order 1 was waiting, yet take yields none. The
// mailbox then stays shut, and order 3 is dropped without an exception.
TEST(Glide, AMailboxWhoseHolderFailedIgnoresPostsAndYieldsNone) {
  GlideMailbox<FragileOrder> mailbox;
  mailbox.post(FragileOrder(1, false));
  EXPECT_THROW(mailbox.post(FragileOrder(2, true)), std::runtime_error);
  EXPECT_FALSE(mailbox.take());
  mailbox.post(FragileOrder(3, false));
  EXPECT_FALSE(mailbox.take());
}

TEST(Glide, RoundsHalvesAwayFromZeroAndClampsTheResult) {
  // 0 to 127 over one beat, advanced to where the smoothstep gives known values.
  GlideRun<kSoundMacros> run;
  std::array<Macro, kSoundMacros> m{};
  m[1].value = 127;
  m[2].value = 100;
  run.take({{127, 0, -40, 127}, 1.0}, m, 0.0);
  run.advance(m, 0.5);
  EXPECT_EQ(m[0].value, 64);  // 63.5
  EXPECT_EQ(m[1].value, 64);  // 63.5 down from 127
  // From 100 to 0 the half-way value is 50; towards an unclamped -40 it would be 30.
  EXPECT_EQ(m[2].value, 50);  // the target was clamped to 0
  EXPECT_EQ(m[3].value, 64);
  // Time goes back here, which works because an advance counts from the run's start and not from
  // the previous advance. Smoothstep at 1/3 is 7/27.
  run.advance(m, 1.0 / 3.0);
  EXPECT_EQ(m[0].value, 33);  // 32.93
  run.advance(m, 2.0);
  EXPECT_EQ(m[2].value, 0);
}

// A quarter note is one beat. An instant setting gives 0, which a run carries out in the block
// that takes it.
TEST(Glide, LengthInBeatsOfTheGlideSetting) {
  EXPECT_EQ(glide_beats(MacroGlide::instant()), 0.0);
  EXPECT_EQ(glide_beats(MacroGlide::over(Division::N1_4)), 1.0);
  EXPECT_EQ(glide_beats(MacroGlide::over(Division(6))), 16.0);
}

TEST(Glide, HalvingTheTempoDoublesTheRemainingTime) {
  varne::DenormalGuard ftz;
  Patch kit = test::test_kit();
  for (Macro& m : kit.macros) m.value = 0;
  auto e = test::make_engine(48000.0f);
  GlideMail mail;
  std::vector<float> left(48000), right(48000);
  mail.post_global(kit_order(127, 1.0));
  // Fixes the glide's start before a frame is rendered. One beat is 24000 frames at 48000 Hz and
  // 120 beats per minute.
  e->take_macro_glides(mail, kit);
  e->advance_macro_glides(kit);

  // A quarter of the beat at 120 beats per minute (6000 frames), the rest at 60: 36000 frames
  // instead of 18000.
  e->render(kit, left, right, 6000);
  e->set_host_tempo(60.0f);
  // At 60 a beat is 48000 frames, so this adds 0.375 to the 0.25 already passed.
  e->render(kit, left, right, 18000);
  e->advance_macro_glides(kit);
  EXPECT_EQ(kit.macros[0].value, 87);  // 0.625 of the beat: 127 × 0.68359375 = 86.8
  // One frame short of the remaining 0.375 beat, to pin the end to the exact frame.
  e->render(kit, left, right, 17999);
  e->advance_macro_glides(kit);
  EXPECT_TRUE(e->glides.global.running);
  e->render(kit, left, right, 1);
  e->advance_macro_glides(kit);
  EXPECT_FALSE(e->glides.global.running);
  EXPECT_EQ(kit.macros[0].value, 127);
}

}  // namespace
}  // namespace dobrix
