/*
 * Checks how a host's transport record becomes a TransportInfo. One fully filled record and its
 * expected result serve as the baseline, and each case changes a field or the sample rate and
 * states only what differs in the result. The cases cover an invalid record, a missing rate,
 * positions that are not finite and signatures out of range.
 */
#include "framework/au/au_transport_record.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace varne::au {
namespace {

AuTransport playing_record() {
  AuTransport t{};
  t.valid = 1;
  t.playing = 1;
  t.recording = 1;
  t.cycling = 1;
  t.time_sig_numerator = 7;
  t.time_sig_denominator = 8;
  t.tempo = 120.0;
  t.sample_position = 96000.0;
  t.beat_position = 4.0;
  t.bar_start_beat = 3.5;
  t.cycle_start_beat = 1.0;
  t.cycle_end_beat = 9.0;
  return t;
}

TEST(AuTransportRecord, RecordToTransportInfo) {
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  constexpr double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* what;
    AuTransport record;
    double rate;
    TransportInfo expected;
  };
  TransportInfo full;
  full.tempo = 120.0;
  full.position_samples = 96000;
  // 96000 samples / 48000 Hz = 2 s. Cases with another rate must override this field.
  full.position_seconds = 2.0;
  full.position_beats = 4.0;
  full.bar_start_beats = 3.5;
  full.loop_start_beats = 1.0;
  full.loop_end_beats = 9.0;
  full.time_sig_numerator = 7;
  full.time_sig_denominator = 8;
  full.playing = full.recording = full.looping = true;
  // Takes the record by value, so a case's change never reaches another case.
  auto with = [](AuTransport t, auto change) {
    change(t);
    return t;
  };
  auto info_with = [&](auto change) {
    TransportInfo i = full;
    change(i);
    return i;
  };
  const std::vector<Case> cases = {
      {"every field", playing_record(), 48000.0, full},
      {"not valid: zeros", with(playing_record(), [](AuTransport& t) { t.valid = 0; }), 48000.0,
       TransportInfo{}},
      {"no rate: no seconds", playing_record(), 0.0,
       info_with([](TransportInfo& i) { i.position_seconds = 0.0; })},
      {"NaN position", with(playing_record(), [&](AuTransport& t) { t.sample_position = nan; }),
       48000.0,
       info_with([](TransportInfo& i) {
         // A position that is not a number counts as 0, and the seconds follow it; the beat fields
         // keep their values.
         i.position_samples = 0;
         i.position_seconds = 0.0;
       })},
      {"position past the range saturates",
       with(playing_record(), [&](AuTransport& t) { t.sample_position = inf; }), 1.0,
       info_with([](TransportInfo& i) {
         i.position_samples = std::numeric_limits<std::int64_t>::max();
         // At a rate of 1 the seconds equal the saturated sample count, which shows they derive
         // from the clamped position and not from the infinite one.
         i.position_seconds = double(std::numeric_limits<std::int64_t>::max());
       })},
      {"signature held to 0..255",
       with(playing_record(),
            [](AuTransport& t) {
              t.time_sig_numerator = -3;
              t.time_sig_denominator = 1000;
            }),
       48000.0,
       info_with([](TransportInfo& i) {
         // -3 is raised to 0 and 1000 lowered to 255, each side on its own.
         i.time_sig_numerator = 0;
         i.time_sig_denominator = 255;
       })},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(transport_from_record(c.record, c.rate), c.expected) << c.what;
  }
}

}  // namespace
}  // namespace varne::au
