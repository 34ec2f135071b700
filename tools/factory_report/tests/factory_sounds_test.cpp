/*
 * Renders the built-in sounds and kits and checks their measurements against fixed limits. The
 * first test picks a rule for each sound by category and name, and also compares its level with
 * the median of its category. The second compares the pads within each kit and checks the peak of
 * all pads struck together. Both do the slow rendering in parallel into presized vectors and make
 * their comparisons afterwards on the test's own thread, because the medians need every level
 * first.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <limits>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "tools/factory_report/table.h"

namespace dobrix::report {
namespace {

constexpr float kAny = std::numeric_limits<float>::infinity();

struct Range {
  float lo = -kAny;
  float hi = kAny;
  // Both ends are included. The infinite defaults accept any number, but a NaN fails even then,
  // since its comparisons are false.
  bool holds(float v) const { return v >= lo && v <= hi; }
};

// What a factory sound must measure (velocity 100, a 100 ms note, unless said). The first rule
// of a row's category whose names are empty or hold the row's name applies.
struct Rule {
  std::string_view category{};
  std::vector<std::string_view> names{};
  Range decay{};             // seconds until 40 dB below the peak
  Range centroid{};          // hertz, the first 100 ms
  float low_share = 0.0f;    // at least this share of the energy below 150 Hz
  Range pitch{};             // the strongest partial, hertz
  Range pitch_share{0.0f, 1.0f};  // its share of the energy: high for a clear pitch, low for noise
  float level_window = 3.0f;  // dB around the category's median RMS
  bool velocity_shapes = false;  // brighter or longer at velocity 127 than at 40
  float short_loss = kAny;       // a 30 ms note at most this many dB below a held one
};

// Order matters: a rule that lists names must stand before the one without names for the same
// category, which would otherwise take every sound. So "7 open" may decay for up to 1.5 s, while
// an unlisted hat gets 0.2 s.
const std::vector<Rule> kRules = {
    {.category = "kick", .decay = {0.15f, 0.8f}, .low_share = 0.7f, .velocity_shapes = true},
    {.category = "snare",
     .decay = {0.08f, 0.5f},
     .centroid = {1500.0f, 8000.0f},
     .pitch_share = {0.0f, 0.5f},
     .velocity_shapes = true},
    {.category = "tom",
     .decay = {0.1f, 0.9f},
     .pitch = {60.0f, 400.0f},
     .pitch_share = {0.5f, 1.0f},
     .velocity_shapes = true},
    {.category = "hat",
     .names = {"5 wobble", "7 open"},
     .decay = {0.3f, 1.5f},
     .centroid = {5000.0f, kAny},
     .velocity_shapes = true},
    {.category = "hat", .decay = {0.02f, 0.2f}, .centroid = {5000.0f, kAny}, .velocity_shapes = true},
    {.category = "ride", .decay = {0.8f, 4.0f}, .centroid = {2500.0f, kAny}},
    {.category = "perc",
     .names = {"1 simple", "4 metal", "6 cowbell", "7 conga", "9 agogo"},
     .decay = {0.1f, kAny}},
    {.category = "perc", .decay = {0.04f, kAny}},
    {.category = "glitch", .level_window = 6.0f, .short_loss = 6.0f},
    {.category = "fx", .level_window = 6.0f, .short_loss = 6.0f},
};

const Rule& rule_for(const Subject& s) {
  for (const Rule& r : kRules) {
    if (r.category != s.group) continue;
    if (r.names.empty() || std::count(r.names.begin(), r.names.end(), s.name)) return r;
  }
  ADD_FAILURE() << "no rule for " << s.label();
  // The failure is already recorded; returning some rule lets the callers go on with a valid
  // reference.
  return kRules.front();
}

// Takes a copy because it sorts. The input must not be empty, as n / 2 - 1 would wrap around. For
// -20, -18, -15 and -10 the result is -16.5.
float median(std::vector<float> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : 0.5f * (v[n / 2 - 1] + v[n / 2]);
}

// hardware_concurrency may return 0 when the count is unknown.
unsigned threads() { return std::max(2u, std::thread::hardware_concurrency()); }

// A slot with a zero amount does not count, and neither does one aimed at AmpLevel.
bool velocity_routed(const Sound& sound) {
  return std::any_of(sound.mods.begin(), sound.mods.end(), [](const ModSlot& slot) {
    return slot.source.kind == ModSourceKind::Velocity && slot.dest.kind != ModDestKind::AmpLevel &&
           slot.amount != 0;
  });
}

TEST(FactorySounds, EveryRowKeepsTheRulesOfItsCategory) {
  const std::vector<Subject> subjects = factory_subjects();
  // factory_subjects silently skips a sound whose text does not parse, so the count is what
  // reveals a missing one.
  ASSERT_EQ(subjects.size(), 80u);
  std::vector<Row> rows(subjects.size());
  run_parallel(rows.size(), threads(), [&](std::size_t i) {
    // Each job writes only its own element, so no lock is needed. The held comparison costs two
    // more renders and is made only where the rule limits short_loss; elsewhere short_db stays 0
    // and passes against minus infinity.
    rows[i] = measure_row(subjects[i], false, rule_for(subjects[i]).short_loss < kAny);
  });

  std::map<std::string, std::vector<float>> levels;
  // The group is the category, so a sound is judged against its own kind, itself included.
  for (const Row& r : rows) levels[r.subject.group].push_back(r.normal.rms_db);
  std::map<std::string, float> medians;
  for (const auto& [group, v] : levels) medians[group] = median(v);

  for (const Row& r : rows) {
    SCOPED_TRACE(r.subject.label());
    const Rule& rule = rule_for(r.subject);
    const Measures& m = r.normal;
    EXPECT_TRUE(rule.decay.holds(m.decay_s)) << "decay " << m.decay_s << " s";
    EXPECT_TRUE(rule.centroid.holds(m.centroid_hz)) << "centroid " << m.centroid_hz << " Hz";
    EXPECT_GE(m.low_share, rule.low_share) << "share below 150 Hz";
    EXPECT_TRUE(rule.pitch.holds(m.pitch_hz)) << "pitch " << m.pitch_hz << " Hz";
    EXPECT_TRUE(rule.pitch_share.holds(m.pitch_share)) << "pitch share " << m.pitch_share;
    // The window reaches both ways: with a median of -20 dB and a window of 3, levels from -23 to
    // -17 pass.
    EXPECT_LE(std::fabs(m.rms_db - medians[r.subject.group]), rule.level_window)
        << "level " << m.rms_db << " dB against the median " << medians[r.subject.group];
    // short_db is the short note minus the held one, so a loss is negative: with a limit of 6, -5
    // passes and -7 fails.
    EXPECT_GE(r.short_db, -rule.short_loss) << "a 30 ms note against a held one";
    EXPECT_LT(m.dc_share, 0.01f) << "DC offset";
    EXPECT_TRUE(r.hard.peak_db >= -12.0f && r.hard.peak_db <= -3.0f)
        << "peak at velocity 127: " << r.hard.peak_db << " dBFS";
    if (rule.velocity_shapes) {
      // A factory sound is loaded on the first pad of its kit, hence index 0.
      EXPECT_TRUE(velocity_routed(r.subject.kit.sounds[0]));
      // A tenth more in either measure is enough: a centroid going from 2000 to 2300 Hz passes
      // even if the decay does not change.
      EXPECT_TRUE(r.hard.centroid_hz >= 1.1f * r.soft.centroid_hz ||
                  r.hard.decay_s >= 1.1f * r.soft.decay_s)
          << "velocity 40 to 127: centroid " << r.soft.centroid_hz << " to " << r.hard.centroid_hz
          << " Hz, decay " << r.soft.decay_s << " to " << r.hard.decay_s << " s";
    }
  }
}

// Pads a kit means as accents, louder than the rest: none so far.
const std::vector<std::pair<std::string_view, int>> kAccents = {};

TEST(FactorySounds, KitsKeepTheirPadsTogetherAndDoNotClip) {
  const std::vector<std::pair<std::string, Patch>> kits = built_in_kits();
  ASSERT_EQ(kits.size(), 16u);
  std::vector<std::array<float, kSounds>> pad_levels(kits.size());
  std::vector<KitRow> whole(kits.size());
  run_parallel(kits.size() * (kSounds + 1), threads(), [&](std::size_t i) {
    // Each kit takes kSounds + 1 jobs, one per pad and a last one for the whole kit. With six
    // pads, job 20 is kit 2 with p = 6, its combined strike.
    const std::size_t k = i / (kSounds + 1);
    const std::size_t p = i % (kSounds + 1);
    const Patch& kit = kits[k].second;
    if (p == kSounds) {
      whole[k] = measure_kit(kits[k].first, kit);
    } else {
      const std::array<int, 1> pad{int(p)};
      pad_levels[k][p] = measure(render(kit, pad, kVelocity, kNote, kSeconds)).rms_db;
    }
  });
  for (std::size_t k = 0; k < kits.size(); ++k) {
    SCOPED_TRACE(kits[k].first);
    EXPECT_LT(whole[k].together_peak_db, 0.0f) << "all six pads at once";
    const float mid = median({pad_levels[k].begin(), pad_levels[k].end()});
    for (int p = 0; p < kSounds; ++p) {
      // An accent is spared the level check but still counts in the median. Pads are numbered from
      // 0 here and from 1 in the message.
      const bool accent = std::count(kAccents.begin(), kAccents.end(),
                                     std::pair<std::string_view, int>(kits[k].first, p));
      if (accent) continue;
      EXPECT_LE(std::fabs(pad_levels[k][std::size_t(p)] - mid), 4.0f)
          << "pad " << p + 1 << ": " << pad_levels[k][std::size_t(p)] << " dB against the median "
          << mid;
    }
  }
}

}  // namespace
}  // namespace dobrix::report
