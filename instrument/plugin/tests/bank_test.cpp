/*
 * Checks the parameter set that the host sees: its order and ranges, how it takes values, its
 * texts, and the kit it saves and restores. Nearly all tests build a fresh set with create() and
 * talk to it by parameter id, as a host would, with ParamKey supplying the ids. The kit inside the
 * set is followed through its generation counter, which tells a real change from an ignored one.
 */
#include "instrument/plugin/bank.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <variant>
#include <vector>

#include "framework/utils/panic.h"
#include "instrument/ui/param/plain_value.h"
#include "testing/bytes_of.h"

namespace dobrix {
namespace {

using testing::bytes_of;

TEST(DobrixParams, InfosInHostOrder) {
  auto params = DobrixParams::create();
  ASSERT_EQ(params->count(), 1042u);
  const auto infos = params->param_infos();
  ASSERT_EQ(infos.size(), 1042u);
  EXPECT_EQ(infos.front().name, "Sound 1 Level");
  EXPECT_EQ(infos.front().short_name, "Sound 1 Level");
  EXPECT_EQ(infos.front().group, "Sound 1");
  EXPECT_EQ(infos.back().name, "Macro G16");
  EXPECT_EQ(infos.back().group, "Macros");
  EXPECT_TRUE(params->meter_ids().empty());

  const Patch defaults = Patch::initial();
  for (std::size_t i = 0; i < infos.size(); ++i) {
    // The position in ParamKey::all() is the position in the host's list, so reordering the keys
    // reorders the host's parameters.
    const ParamKey key = ParamKey::all()[i];
    const auto& info = infos[i];
    SCOPED_TRACE(key.debug_text());
    EXPECT_EQ(info.id, key.id());
    EXPECT_EQ(info.flags, 0x1u);
    // Only the filter frequency is reported as continuous. This differs from key.spec().stepped
    // below, which picks the range: a key without it gets a linear range and still reports stepped
    // here.
    EXPECT_EQ(info.stepped, key.kind() != ParamKind::FilterFreq);
    const double lo = info.range.min(), hi = info.range.max();
    const double v = read_plain(defaults, key);
    // The default is the initial kit's value pulled into the range; a value that is not finite
    // falls to the lower end.
    EXPECT_EQ(info.default_value, std::isfinite(v) ? std::fmin(std::fmax(v, lo), hi) : lo);
    EXPECT_EQ(params->get_plain(info.id), info.default_value);
    if (key.kind() == ParamKind::FilterFreq) {
      EXPECT_TRUE(std::holds_alternative<varne::ParamRange::Logarithmic>(info.range.kind()));
      EXPECT_EQ(info.unit, varne::ParamUnit::Hertz);
    } else if (key.spec().stepped) {
      EXPECT_TRUE(std::holds_alternative<varne::ParamRange::Integer>(info.range.kind()));
    } else {
      EXPECT_TRUE(std::holds_alternative<varne::ParamRange::Linear>(info.range.kind()));
    }
  }

  struct RangeCase {
    ParamKey key;
    varne::ParamRange expected;
  };
  const std::vector<RangeCase> ranges = {
      {ParamKey::osc_wave(0, 0), varne::ParamRange::Integer{0, 8}},
      {ParamKey::fm_tz(0, 0), varne::ParamRange::Integer{0, 1}},
      {ParamKey::filter_freq(0, 0), varne::ParamRange::Logarithmic{20.0, 20000.0}},
  };
  for (const auto& c : ranges) {
    EXPECT_EQ(params->param(c.key).param.info().range, c.expected) << c.key.debug_text();
  }
  EXPECT_EQ(params->param(ParamKey::osc_semi(0, 0)).param.info().unit, varne::ParamUnit::Semitones);
}

TEST(DobrixParams, SettersClampAndIgnore) {
  auto params = DobrixParams::create();
  const std::uint32_t level = ParamKey::level(0).id();
  const std::uint32_t unknown = 0xfffffff0u;
  // Makes sure the made-up id is really free, since the checks below rely on it.
  ASSERT_FALSE(params->get_plain(unknown).has_value());

  params->set_plain(level, 300.0);
  EXPECT_EQ(params->get_plain(level), 127.0);
  // NaN cannot be ordered against the range ends, so the stored 127 has to survive it.
  params->set_plain(level, std::numeric_limits<double>::quiet_NaN());
  EXPECT_EQ(params->get_plain(level), 127.0);
  params->set_normalized(level, std::numeric_limits<double>::infinity());
  EXPECT_EQ(params->get_plain(level), 127.0);

  params->set_plain(unknown, 5.0);
  params->set_normalized(unknown, 0.5);
  EXPECT_FALSE(params->get_plain(unknown).has_value());
  EXPECT_FALSE(params->get_normalized(unknown).has_value());
  // These two return a bare number, so 0 stands for an unknown id where the getters return
  // nothing.
  EXPECT_EQ(params->set_normalized_returning_plain(unknown, 0.5), 0.0);
  EXPECT_EQ(params->set_normalized_returning_normalized(unknown, 0.5), 0.0);
  EXPECT_FALSE(params->format_value(unknown, 1.0).has_value());

  const std::uint32_t freq = ParamKey::filter_freq(0, 0).id();
  params->set_normalized(freq, 0.5);
  // Half way on the logarithmic range is the geometric mean of its ends: the square root of 20 *
  // 20000 = 400000 is about 632.4555.
  EXPECT_NEAR(*params->get_plain(freq), 632.455532, 1e-6);
  EXPECT_NEAR(params->set_normalized_returning_plain(freq, 0.5), 632.455532, 1e-6);
  EXPECT_NEAR(params->set_normalized_returning_normalized(freq, 0.5), 0.5, 1e-12);

  // The smoother stays where it was snapped: setters never move it.
  const double smoothed = params->param(ParamKey::level(0)).param.smoother().current;
  params->set_plain(level, 3.0);
  EXPECT_EQ(params->param(ParamKey::level(0)).param.smoother().current, smoothed);

  // restore_values clamps each pair, then snaps the smoothers.
  const std::vector<std::pair<std::uint32_t, double>> restored = {
      {level, -40.0}, {freq, 90000.0}, {unknown, 1.0}, {ParamKey::osc_semi(1, 2).id(), 7.0}};
  params->restore_values(restored);
  // The level of -40 rises to 0, the cutoff of 90000 drops to 20000, the semitones fit as they
  // are, and the unknown id is passed over without stopping the rest.
  EXPECT_EQ(params->get_plain(level), 0.0);
  EXPECT_EQ(params->get_plain(freq), 20000.0);
  EXPECT_EQ(params->get_plain(ParamKey::osc_semi(1, 2).id()), 7.0);
  EXPECT_EQ(params->param(ParamKey::filter_freq(0, 0)).param.smoother().current, 20000.0);

  const auto values = params->collect_values();
  ASSERT_EQ(values.ids.size(), 1042u);
  ASSERT_EQ(values.values.size(), 1042u);
  // The ids and values are parallel lists in host order, so entry 0 is the level that was just
  // restored to 0.
  EXPECT_EQ(values.ids[0], level);
  EXPECT_EQ(values.values[0], 0.0);
}

TEST(DobrixParams, FormatsAndNeverParses) {
  auto params = DobrixParams::create();
  struct Case {
    ParamKey key;
    double plain;
    std::string expected;
  };
  // The cutoff changes unit with its size, and a level is shown as a whole number, so 99.6 reads
  // 100.
  const std::vector<Case> cases = {
      {ParamKey::filter_freq(0, 0), 18400.0, "18.4 kHz"},
      {ParamKey::filter_freq(0, 0), 440.0, "440 Hz"},
      {ParamKey::osc_semi(0, 0), 7.0, "7 st"},
      {ParamKey::level(0), 99.6, "100"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(params->format_value(c.key.id(), c.plain), c.expected)
        << c.key.debug_text() << " " << c.plain;
  }
  // Text is refused even where it is a plain number inside the range.
  EXPECT_FALSE(params->parse_value(ParamKey::level(0).id(), "64").has_value());
}

TEST(DobrixParams, DuplicateIdPanics) {
  // The repeated key comes last, after two different ones, so the check has to compare it with an
  // earlier entry. The message must name both the id and the key.
  std::vector<ParamKey> keys = {ParamKey::level(0), ParamKey::fm_amount(2, 1, 2),
                                ParamKey::fm_amount(2, 1, 2)};
  try {
    DobrixParams params(keys);
    FAIL() << "no panic";
  } catch (const varne::Panic& e) {
    EXPECT_STREQ(e.what(), "duplicate param id 0x30822 for FmAmount { sound: 2, osc: 1, slot: 2 }");
  }
}

TEST(DobrixParams, PersistBlob) {
  auto params = DobrixParams::create();
  const auto blob = params->serialize_persist();
  auto parsed = Patch::from_json(std::string(blob.begin(), blob.end()));
  ASSERT_TRUE(parsed.has_value());
  EXPECT_EQ(*parsed, params->patch.read());

  // A blob that is not a kit must leave no trace: the same generations, no restored flag that the
  // audio side would act on, and the same kit.
  for (const std::string bad : {"", "{bad"}) {
    const std::uint64_t gen = params->patch.generation();
    const std::uint64_t names = params->note_names.generation();
    const Patch before = params->patch.read();
    params->load_persist(bytes_of(bad));
    EXPECT_EQ(params->patch.generation(), gen) << "'" << bad << "'";
    EXPECT_FALSE(params->patch.was_restored()) << "'" << bad << "'";
    EXPECT_EQ(params->note_names.generation(), names) << "'" << bad << "'";
    EXPECT_EQ(params->patch.read(), before) << "'" << bad << "'";
  }

  Patch other = Patch::initial();
  other.sounds[0].note = 50;
  other.clock_bpm = 99;
  const std::uint64_t gen = params->patch.generation();
  const std::uint64_t names = params->note_names.generation();
  params->load_persist(bytes_of(Patch::to_json(other)));
  // Exactly one step, so a restore counts as a single new kit for whoever compares generations.
  EXPECT_EQ(params->patch.generation(), gen + 1);
  EXPECT_TRUE(params->patch.was_restored());
  EXPECT_NE(params->note_names.generation(), names);
  EXPECT_EQ(params->patch.read().clock_bpm, 99);
  // The cache was refreshed, so the blob is the restored kit.
  EXPECT_EQ(params->patch.json_generation(), gen + 1);
  const auto again = params->serialize_persist();
  EXPECT_EQ(Patch::from_json(std::string(again.begin(), again.end())), params->patch.read());
}

}  // namespace
}  // namespace dobrix
