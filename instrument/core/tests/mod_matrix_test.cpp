#include "instrument/core/mod_matrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>

#include "framework/core/denormal_guard.h"
#include "testing/alloc_counter.h"

namespace dobrix {
namespace {

// The accumulator and the amount array seen as one flat list of floats, so that a test can check
// that exactly one field moved.
struct Target {
  ModAccum accum;
  SlotAmounts amounts{};

  std::vector<const float*> moved() const {
    std::vector<const float*> out;
    const float* a = reinterpret_cast<const float*>(&accum);
    for (std::size_t i = 0; i < sizeof(ModAccum) / sizeof(float); ++i)
      if (a[i] != 0.0f) out.push_back(a + i);
    for (const float& v : amounts)
      if (v != 0.0f) out.push_back(&v);
    return out;
  }
};

using Field = std::function<float*(Target&)>;

TEST(ModRouting, EveryTargetScalesIntoOneField) {
  varne::DenormalGuard ftz;
  struct Case {
    ModDest dest;
    bool from_envelope;
    Field field;  // empty: adds nothing
    float scale;
    std::optional<ModDest> out_of_range;
  };
  using K = ModDestKind;
  auto of = [](K k, uint8_t i = 0) { return ModDest::of(k, i); };
  const Case cases[] = {
      {of(K::Off), false, nullptr, 0.0f, std::nullopt},
      {of(K::OscPitch, 1), false, [](Target& t) { return &t.accum.pitch[1]; }, 24.0f,
       of(K::OscPitch, 4)},
      {of(K::OscShape, 3), false, [](Target& t) { return &t.accum.shape[3]; }, 64.0f,
       of(K::OscShape, 4)},
      {ModDest::fm_amount(2, 1), false, [](Target& t) { return &t.accum.fm[2][1]; }, 127.0f,
       ModDest::fm_amount(2, 3)},
      {ModDest::mixer_send(1, 2), false, [](Target& t) { return &t.accum.send[0][1][2]; }, 127.0f,
       ModDest::mixer_send(1, 4)},
      {ModDest::mixer_send(3, 0), true, [](Target& t) { return &t.accum.send[1][3][0]; }, 127.0f,
       ModDest::mixer_send(4, 0)},
      {of(K::MixerDry, 0), false, [](Target& t) { return &t.accum.dry[0][0]; }, 127.0f,
       of(K::MixerDry, 4)},
      {of(K::MixerDry, 2), true, [](Target& t) { return &t.accum.dry[1][2]; }, 127.0f,
       of(K::MixerDry, 200)},
      {of(K::MixerPan, 2), false, [](Target& t) { return &t.accum.pan[2]; }, 63.0f,
       of(K::MixerPan, 4)},
      {of(K::FilterFreq, 3), false, [](Target& t) { return &t.accum.cutoff[3]; }, 4.0f,
       of(K::FilterFreq, 4)},
      {of(K::FilterRes, 0), false, [](Target& t) { return &t.accum.res[0]; }, 64.0f,
       of(K::FilterRes, 4)},
      {of(K::FilterDrive, 1), false, [](Target& t) { return &t.accum.drive[1]; }, 64.0f,
       of(K::FilterDrive, 4)},
      {of(K::FilterGain, 2), false, [](Target& t) { return &t.accum.gain[2]; }, 64.0f,
       of(K::FilterGain, 4)},
      {of(K::FilterPan, 3), false, [](Target& t) { return &t.accum.filter_pan[3]; }, 63.0f,
       of(K::FilterPan, 4)},
      {of(K::LfoRate, 0), false, [](Target& t) { return &t.accum.lfo_rate[0]; }, 64.0f,
       of(K::LfoRate, 4)},
      {of(K::LfoHumanise, 1), false, [](Target& t) { return &t.accum.lfo_humanise[1]; }, 64.0f,
       of(K::LfoHumanise, 4)},
      {of(K::LfoDepth, 2), false, [](Target& t) { return &t.accum.lfo_depth[2]; }, 1.0f,
       of(K::LfoDepth, 4)},
      {of(K::EnvAttack, 3), false, [](Target& t) { return &t.accum.env_attack[3]; }, 64.0f,
       of(K::EnvAttack, 4)},
      {of(K::EnvDecay, 0), false, [](Target& t) { return &t.accum.env_decay[0]; }, 64.0f,
       of(K::EnvDecay, 4)},
      {of(K::EnvSustain, 1), false, [](Target& t) { return &t.accum.env_sustain[1]; }, 64.0f,
       of(K::EnvSustain, 4)},
      {of(K::EnvRelease, 2), false, [](Target& t) { return &t.accum.env_release[2]; }, 64.0f,
       of(K::EnvRelease, 4)},
      {of(K::AmpAttack), false, [](Target& t) { return &t.accum.amp_attack; }, 64.0f, std::nullopt},
      {of(K::AmpDecay), true, [](Target& t) { return &t.accum.amp_decay; }, 64.0f, std::nullopt},
      {of(K::AmpSustain), false, [](Target& t) { return &t.accum.amp_sustain; }, 64.0f,
       std::nullopt},
      {of(K::AmpRelease), false, [](Target& t) { return &t.accum.amp_release; }, 64.0f,
       std::nullopt},
      {of(K::AmpLevel), false, [](Target& t) { return &t.accum.amp_level; }, 127.0f, std::nullopt},
      {of(K::AmpPan), false, [](Target& t) { return &t.accum.amp_pan; }, 63.0f, std::nullopt},
      {of(K::ModAmount, 31), false, [](Target& t) { return &t.amounts[31]; }, 127.0f,
       of(K::ModAmount, 32)},
  };

  bool seen[kModDestKinds] = {};
  for (const Case& c : cases) {
    const std::string name = "dest kind " + std::to_string(int(c.dest.kind));
    seen[int(c.dest.kind)] = true;

    Target t;
    apply_dest(t.accum, t.amounts, c.dest, c.from_envelope, 1.0f);
    const auto moved = t.moved();
    // The fast path clears exactly the field a slot added into.
    EXPECT_EQ(dest_field(t.accum, t.amounts, c.dest, c.from_envelope),
              c.field ? c.field(t) : nullptr)
        << name;
    if (!c.field) {
      EXPECT_TRUE(moved.empty()) << name;
    } else {
      ASSERT_EQ(moved.size(), 1u) << name;
      EXPECT_EQ(moved[0], c.field(t)) << name;
      EXPECT_EQ(*moved[0], c.scale) << name;
    }

    if (c.out_of_range) {
      Target none;
      apply_dest(none.accum, none.amounts, *c.out_of_range, c.from_envelope, 1.0f);
      EXPECT_TRUE(none.moved().empty()) << name << " out of range";
      EXPECT_EQ(dest_field(none.accum, none.amounts, *c.out_of_range, c.from_envelope), nullptr)
          << name << " out of range";
    }
  }
  for (int k = 0; k < kModDestKinds; ++k) EXPECT_TRUE(seen[k]) << "dest kind " << k;
}

ModSlot slot(ModSource source, ModDest dest, int32_t amount) {
  ModSlot s;
  s.source = source;
  s.dest = dest;
  s.amount = amount;
  return s;
}

// Every source at its own value (controller 7 and macro 16 set), for tests that read them all.
struct ModMatrixBusySources {
  std::array<float, 128> cc{};
  std::array<float, 16> macros{};
  ModSources src;

  ModMatrixBusySources() {
    cc[7] = 0.75f;
    macros[15] = 0.4f;
    src.velocity = 0.8f;
    src.note = 84;
    src.aftertouch = 0.3f;
    src.poly = 0.6f;
    src.mpe = 0.2f;
    src.pitch_bend = -0.5f;
    src.gate = true;
    src.cc = cc;
    src.random = -0.25f;
    src.lfo = {0.1f, 0.2f, 0.3f, 0.4f};
    src.env = {0.5f, 0.6f, 0.7f, 0.8f};
    src.amp_env = 0.9f;
    src.osc = {-0.1f, -0.2f, -0.3f, -0.4f};
    src.kit_macros = macros;
  }
  // The sources point into this object's own arrays.
  ModMatrixBusySources(const ModMatrixBusySources&) = delete;
  ModMatrixBusySources& operator=(const ModMatrixBusySources&) = delete;
};

TEST(ModRouting, SourceValues) {
  varne::DenormalGuard ftz;
  Sound sound;
  sound.macros[2].value = 254;  // out of range until clamped: reads as 1
  sound.macros[3].value = 127;
  const ModMatrixBusySources busy;
  const ModSources& src = busy.src;

  using S = ModSourceKind;
  struct Case {
    ModSource source;
    uint8_t cc;
    float expected;
  };
  const Case cases[] = {
      {ModSource::of(S::Velocity), 0, 0.8f},   {ModSource::of(S::Note), 0, 0.5f},
      {ModSource::of(S::Aftertouch), 0, 0.3f}, {ModSource::of(S::Poly), 0, 0.6f},
      {ModSource::of(S::Mpe), 0, 0.2f},        {ModSource::of(S::PitchBend), 0, -0.5f},
      {ModSource::of(S::Gate), 0, 1.0f},       {ModSource::of(S::Cc), 7, 0.75f},
      {ModSource::of(S::Cc), 200, 0.0f},       {ModSource::of(S::Random), 0, -0.25f},
      {ModSource::of(S::Lfo, 3), 0, 0.4f},     {ModSource::of(S::Lfo, 5), 0, 0.0f},
      {ModSource::of(S::Env, 1), 0, 0.6f},     {ModSource::of(S::Env, 4), 0, 0.0f},
      {ModSource::of(S::AmpEnv), 0, 0.9f},     {ModSource::of(S::Osc, 2), 0, -0.3f},
      {ModSource::of(S::Osc, 4), 0, 0.0f},     {ModSource::of(S::Global, 15), 0, 0.4f},
      {ModSource::of(S::Global, 16), 0, 0.0f}, {ModSource::of(S::Sound, 2), 0, 1.0f},
      {ModSource::of(S::Sound, 3), 0, 1.0f},   {ModSource::of(S::Sound, 8), 0, 0.0f},
  };
  for (const Case& c : cases) {
    ModSlot s = slot(c.source, ModDest::of(ModDestKind::AmpLevel), 127);
    s.cc = c.cc;
    EXPECT_FLOAT_EQ(mod_source_value(s, sound, src), c.expected)
        << "source kind " << int(c.source.kind) << " index " << int(c.source.index);
  }

  // The slot loop: an Lfo 5 source adds nothing; velocity at full amount adds 0.8 × 127.
  sound.mods[0] = slot(ModSource::of(S::Lfo, 5), ModDest::of(ModDestKind::AmpLevel), 127);
  sound.mods[1] = slot(ModSource::of(S::Velocity), ModDest::of(ModDestKind::OscPitch, 0), 127);
  ModAccum accum;
  run_mod_slots(accum, sound, src, SlotAmounts{});
  EXPECT_EQ(accum.amp_level, 0.0f);
  EXPECT_FLOAT_EQ(accum.pitch[0], 0.8f * 24.0f);
}

TEST(ModRouting, SlotLoop) {
  varne::DenormalGuard ftz;
  using S = ModSourceKind;
  using D = ModDestKind;
  ModSources src;
  src.velocity = 1.0f;
  src.env = {0.5f, 0.0f, 0.0f, 0.0f};

  Sound sound;
  // Skipped: a self-targeting amount, an Off source, an Off target.
  sound.mods[4] = slot(ModSource::of(S::Velocity), ModDest::of(D::ModAmount, 4), 127);
  sound.mods[5] = slot(ModSource::of(S::Off), ModDest::of(D::AmpLevel), 127);
  sound.mods[6] = slot(ModSource::of(S::Velocity), ModDest::of(D::Off), 127);
  // Two slots on slot 9's amount add up.
  sound.mods[7] = slot(ModSource::of(S::Velocity), ModDest::of(D::ModAmount, 9), 64);
  sound.mods[8] = slot(ModSource::of(S::Velocity), ModDest::of(D::ModAmount, 9), 32);
  // Slot 9 reads its amount with the offset of the previous sample.
  sound.mods[9] = slot(ModSource::of(S::Velocity), ModDest::of(D::AmpPan), 100);
  // An envelope-driven send lands in bank 1, other sources in bank 0.
  sound.mods[10] = slot(ModSource::of(S::Env, 0), ModDest::mixer_send(1, 2), 127);
  sound.mods[11] = slot(ModSource::of(S::Velocity), ModDest::mixer_send(1, 2), -127);

  SlotAmounts previous{};
  previous[9] = 50.0f;  // 100 + 50 is clamped to 127
  ModAccum accum;
  accum.amp_level = 99.0f;  // stale: cleared by the loop
  run_mod_slots(accum, sound, src, previous);

  EXPECT_EQ(accum.amount[4], 0.0f);
  EXPECT_EQ(accum.amp_level, 0.0f);
  EXPECT_FLOAT_EQ(accum.amount[9], 64.0f + 32.0f);
  EXPECT_FLOAT_EQ(accum.amp_pan, 63.0f);
  EXPECT_FLOAT_EQ(accum.send[1][1][2], 0.5f * 127.0f);
  EXPECT_FLOAT_EQ(accum.send[0][1][2], -127.0f);
  for (int k = 0; k < kModSlots; ++k) {
    if (k == 9) continue;
    EXPECT_EQ(accum.amount[k], 0.0f) << k;
  }

  // A negative offset from the previous sample scales the slot down.
  previous = {};
  previous[9] = -50.0f;
  run_mod_slots(accum, sound, src, previous);
  EXPECT_FLOAT_EQ(accum.amp_pan, 50.0f / 127.0f * 63.0f);
}

// Every source kind, indexes in and out of range, onto targets that sum several slots.
Sound every_source_mod_sound() {
  using S = ModSourceKind;
  using D = ModDestKind;
  const ModSource sources[] = {
      ModSource::of(S::Velocity),  ModSource::of(S::Note),    ModSource::of(S::Aftertouch),
      ModSource::of(S::Poly),      ModSource::of(S::Mpe),     ModSource::of(S::PitchBend),
      ModSource::of(S::Gate),      ModSource::of(S::Cc),      ModSource::of(S::Random),
      ModSource::of(S::Lfo, 3),    ModSource::of(S::Lfo, 5),  ModSource::of(S::Env, 1),
      ModSource::of(S::Env, 4),    ModSource::of(S::AmpEnv),  ModSource::of(S::Osc, 2),
      ModSource::of(S::Osc, 4),    ModSource::of(S::Global, 15), ModSource::of(S::Sound, 3),
      ModSource::of(S::Lfo, 0),    ModSource::of(S::Env, 0)};
  const ModDest dests[] = {ModDest::of(D::OscPitch, 1), ModDest::of(D::AmpLevel),
                           ModDest::mixer_send(1, 2), ModDest::of(D::ModAmount, 3),
                           ModDest::of(D::FilterFreq, 0)};
  Sound sound;
  sound.macros[3].value = 127;
  for (std::size_t k = 0; k < std::size(sources); ++k) {
    sound.mods[k] = slot(sources[k], dests[k % std::size(dests)], int32_t(k * 13 % 255) - 127);
    sound.mods[k].cc = 7;
  }
  // Alone on its target, a moving source that reads 0 times a negative amount: a sum of -0.
  sound.mods[std::size(sources)] =
      slot(ModSource::of(S::Osc, 4), ModDest::of(D::FilterRes, 2), -50);
  return sound;
}

// That sound without the slots that read a source worked out apart or have no target: a list
// whose walk takes neither check.
Sound direct_mod_sound() {
  Sound sound = every_source_mod_sound();
  const ActiveSlots a = active_mod_slots(sound);
  for (std::size_t i = 0; i < a.count; ++i)
    if (a.source[i] == ActiveSlots::kOtherSource || a.field[i] == ActiveSlots::kNoField)
      sound.mods[a.index[i]].source = ModSource{};
  return sound;
}

// Zero offsets of both signs, and offsets that move or clamp the amounts.
SlotAmounts every_kind_of_amount_offset() {
  SlotAmounts offsets{};
  for (std::size_t k = 0; k < kModSlots; ++k)
    offsets[k] = k % 4 == 0 ? 0.0f : k % 4 == 1 ? -0.0f : k % 4 == 2 ? 37.5f : -300.0f;
  return offsets;
}

// The busy sources, the sound whose slots read every kind of source, its listed slots and
// amount offsets of every kind, under flush-to-zero as on the audio thread.
class ListedSlots : public ::testing::Test {
 protected:
  varne::DenormalGuard ftz;
  const ModMatrixBusySources busy;
  const ModSources& src = busy.src;
  const Sound sound = every_source_mod_sound();
  const ActiveSlots active = active_mod_slots(sound);
  const SlotAmounts offsets = every_kind_of_amount_offset();
};

TEST_F(ListedSlots, ListedSlotLoopGivesTheFullLoopsBits) {
  const struct {
    Sound sound;
    bool direct;
  } cases[] = {{sound, false}, {direct_mod_sound(), true}};
  for (const auto& c : cases) {
    const ActiveSlots list = active_mod_slots(c.sound);
    ASSERT_EQ(list.direct, c.direct);
    ASSERT_GT(list.count, 4);
    for (const bool moved : {false, true}) {
      SlotAmounts offs = offsets;
      if (!moved) offs.fill(-0.0f);
      ModAccum full;
      run_mod_slots(full, c.sound, src, offs);
      ModAccum listed;
      run_mod_slots(listed, c.sound, src, offs, list);
      EXPECT_EQ(std::memcmp(&full, &listed, sizeof full), 0)
          << "direct: " << c.direct << ", offsets moved: " << moved;
    }
  }
}

// The listed loop run over the sums it left in the sample before (stale values of its fields, NaN
// and -0 among them) gives the bits of the full loop: its fields need no clearing.
TEST_F(ListedSlots, ListedSlotLoopStoresOverTheSumsOfTheSampleBefore) {
  for (const Sound& s : {sound, direct_mod_sound()}) {
    const ActiveSlots list = active_mod_slots(s);
    ModAccum full;
    run_mod_slots(full, s, src, offsets);
    ModAccum kept;
    float* const to = reinterpret_cast<float*>(&kept);
    const float stale[] = {std::numeric_limits<float>::quiet_NaN(), -0.0f, 5.0f};
    for (std::size_t i = 0; i < list.count; ++i)
      if (list.field[i] != ActiveSlots::kNoField) to[list.field[i]] = stale[i % 3];
    run_mod_slots(kept, s, src, offsets, list);
    EXPECT_EQ(std::memcmp(&kept, &full, sizeof kept), 0) << "direct: " << list.direct;
  }
}

// The live slots run over the sums of the previous sample, stale values of their own fields
// included (NaN and -0 among them), give the bits of the listed loop run into a zeroed
// accumulator, whichever sources move.
TEST_F(ListedSlots, LiveSlotLoopStoresTheListedLoopsBitsWithoutClearing) {
  ModAccum fresh;
  run_mod_slots(fresh, sound, src, offsets, active);
  const uint8_t all_sources = ActiveSlots::kMovesAlways | ActiveSlots::kMovesAmpEnv | 0xF;
  for (const uint8_t moving : {all_sources, ActiveSlots::kMovesAlways, uint8_t(1u << 1)}) {
    ActiveSlots live;
    live_mod_slots(active, moving, sound, offsets, live);
    ASSERT_GT(live.count, 0) << "moving " << int(moving);
    ModAccum kept = fresh;
    float* const to = reinterpret_cast<float*>(&kept);
    const float stale[] = {std::numeric_limits<float>::quiet_NaN(), -0.0f, 5.0f};
    for (std::size_t i = 0; i < live.count; ++i) to[live.field[i]] = stale[i % 3];
    run_live_mod_slots(kept, sound, src, live);
    EXPECT_EQ(std::memcmp(&kept, &fresh, sizeof kept), 0) << "moving " << int(moving);
  }
}

// A sound whose first `n` slots read sources kept in `ModSources`, onto the first `targets` of a
// list of targets taken in turn: with fewer targets than slots, later slots add into the sums of
// earlier ones, within a group of four and across groups.
Sound direct_slots_sound(std::size_t n, std::size_t targets) {
  using S = ModSourceKind;
  using D = ModDestKind;
  const ModSource sources[] = {
      ModSource::of(S::Velocity), ModSource::of(S::Lfo, 0), ModSource::of(S::Env, 1),
      ModSource::of(S::AmpEnv),   ModSource::of(S::Osc, 2), ModSource::of(S::Aftertouch),
      ModSource::of(S::Lfo, 3),   ModSource::of(S::Poly),   ModSource::of(S::Env, 0),
      ModSource::of(S::Mpe),      ModSource::of(S::Osc, 0), ModSource::of(S::PitchBend),
      ModSource::of(S::Lfo, 1),   ModSource::of(S::Random), ModSource::of(S::Env, 3)};
  const ModDest dests[] = {
      ModDest::of(D::FilterFreq, 1), ModDest::mixer_send(2, 3),     ModDest::of(D::OscPitch, 0),
      ModDest::of(D::AmpLevel),      ModDest::of(D::ModAmount, 30), ModDest::of(D::LfoDepth, 2),
      ModDest::of(D::OscShape, 3),   ModDest::fm_amount(1, 2),      ModDest::of(D::EnvDecay, 0),
      ModDest::of(D::AmpPan),        ModDest::of(D::FilterPan, 2),  ModDest::of(D::MixerDry, 1)};
  Sound sound;
  for (std::size_t k = 0; k < n; ++k)
    sound.mods[k] =
        slot(sources[k % std::size(sources)], dests[k % targets], int32_t(k * 37 % 255) - 127);
  return sound;
}

// Offsets that move the amounts of a few slots only, as in a sound where one slot writes
// another's amount: the rest read their plain factors.
SlotAmounts few_moved_amount_offsets() {
  SlotAmounts offsets{};
  offsets[0] = 20.5f;
  offsets[9] = -0.0f;
  offsets[14] = -400.0f;
  offsets[31] = std::numeric_limits<float>::quiet_NaN();
  return offsets;
}

// Whether two accumulators hold the same bits, but for the sign of a NaN: IEEE leaves it open in
// a product, and the compiler may take x * -1 for -x where an amount is clamped.
bool same_sums(const ModAccum& a, const ModAccum& b) {
  constexpr std::size_t kFields = sizeof(ModAccum) / sizeof(float);
  const float* x = reinterpret_cast<const float*>(&a);
  const float* y = reinterpret_cast<const float*>(&b);
  for (std::size_t f = 0; f < kFields; ++f)
    if (std::memcmp(x + f, y + f, sizeof(float)) != 0 && !(std::isnan(x[f]) && std::isnan(y[f])))
      return false;
  return true;
}

// Lists long enough to be walked four slots to a register give the full loop's bits: every
// length of the last group, slots that share a field within and across groups of four, amount
// offsets that move some slots or none, source values of every kind (NaN, infinities, subnormals,
// zeros of both signs), with and without flushing; both for the sound's list run over stale sums
// of its fields and for lists of moving slots run over the sums the full loop left.
TEST(ModRouting, SlotLanesGiveTheFullLoopsBits) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    std::size_t slots, targets;
  } shapes[] = {{8, 12}, {9, 12},  {10, 12}, {11, 12}, {11, 10}, {12, 5},
                {17, 3}, {25, 12}, {30, 7},  {32, 12}, {32, 1}};
  const SlotAmounts offset_cases[] = {SlotAmounts{}, few_moved_amount_offsets(),
                                      every_kind_of_amount_offset()};
  for (const bool flush : {true, false}) {
    std::optional<varne::DenormalGuard> ftz;
    if (flush) ftz.emplace();
    for (const bool odd_values : {false, true}) {
      ModMatrixBusySources busy;
      ModSources& src = busy.src;
      if (odd_values) {
        src.lfo = {nan, -inf, 1e-40f, -0.0f};
        src.env = {inf, -1e-39f, 0.0f, -nan};
        src.osc = {-0.0f, 0.0f, 3e-39f, nan};
        src.velocity = 0.0f;
      }
      for (const auto& shape : shapes) {
        const Sound sound = direct_slots_sound(shape.slots, shape.targets);
        const ActiveSlots list = active_mod_slots(sound);
        // Long enough for the lanes, and read directly.
        ASSERT_TRUE(list.direct);
        ASSERT_GE(list.count, 8);
        for (const SlotAmounts& offs : offset_cases) {
          const std::string name = "flush " + std::to_string(flush) + ", odd values " +
                                   std::to_string(odd_values) + ", " + std::to_string(shape.slots) +
                                   " slots onto " + std::to_string(shape.targets) + ", offsets " +
                                   std::to_string(&offs - offset_cases);
          ModAccum full;
          run_mod_slots(full, sound, src, offs);
          ModAccum listed;
          float* const to = reinterpret_cast<float*>(&listed);
          const float stale[] = {nan, -0.0f, 5.0f};
          for (std::size_t i = 0; i < list.count; ++i) to[list.field[i]] = stale[i % 3];
          run_mod_slots(listed, sound, src, offs, list);
          EXPECT_TRUE(same_sums(full, listed)) << name;

          for (const uint8_t moving : {uint8_t(ActiveSlots::kMovesAlways), uint8_t(0x3)}) {
            SlotLanes moved;
            moving_mod_slots(list, moving, moved);
            ModAccum kept = full;
            float* const k = reinterpret_cast<float*>(&kept);
            for (std::size_t i = 0; i < moved.count; ++i) k[moved.field[i]] = stale[i % 3];
            run_mod_slots(kept, sound, src, offs, moved);
            EXPECT_TRUE(same_sums(full, kept))
                << name << ", moving " << int(moving) << " (" << int(moved.count) << " slots)";
          }
        }
      }
    }
  }
}

TEST(ModRouting, SlotLoopAllocatesNothing) {
  varne::DenormalGuard ftz;
  Sound sound;
  for (int k = 0; k < kModSlots; ++k)
    sound.mods[std::size_t(k)] = slot(ModSource::of(ModSourceKind::Lfo, uint8_t(k % 4)),
                                      ModDest::of(ModDestKind::FilterFreq, uint8_t(k % 4)), 50);
  ModSources src;
  ModAccum accum;
  SlotAmounts offsets{};
  testing::AllocCounter counter;
  for (int i = 0; i < 1000; ++i) run_mod_slots(accum, sound, src, offsets);
  EXPECT_EQ(counter.count(), 0u);
}

}  // namespace
}  // namespace dobrix
