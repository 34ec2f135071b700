#include "framework/standalone/transport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace dobrix::varne_standalone {
namespace {

varne::TransportInfo expected_record(double tempo, double beats, double seconds,
                                     std::int64_t samples, bool playing) {
  varne::TransportInfo info;
  info.tempo = tempo;
  info.position_beats = beats;
  info.position_seconds = seconds;
  info.position_samples = samples;
  info.time_sig_numerator = 4;
  info.time_sig_denominator = 4;
  info.playing = playing;
  return info;
}

TEST(Transport, Clock) {
  struct Case {
    std::string name;
    double bpm;
    double rate;
    bool play;
    std::vector<std::uint64_t> buffers;
    std::optional<double> new_rate;  // set after the buffers
    varne::TransportInfo after;      // the snapshot at the end
    bool frozen;                     // every buffer reports the starting record
  };
  const double nan = std::nan("");
  const std::vector<Case> cases = {
      {"stopped clock stays",
       120,
       48000,
       false,
       {480, 480, 480},
       std::nullopt,
       expected_record(120, 0, 0, 0, false),
       true},
      {"120 BPM, 480 frames at 48000 Hz",
       120,
       48000,
       true,
       {480},
       std::nullopt,
       expected_record(120, 0.02, 0.01, 480, true),
       false},
      {"one second is two beats",
       120,
       48000,
       true,
       {24000, 24000},
       std::nullopt,
       expected_record(120, 2.0, 1.0, 48000, true),
       false},
      {"tempo 0 freezes",
       0,
       48000,
       true,
       {480, 480},
       std::nullopt,
       expected_record(0, 0, 0, 0, true),
       true},
      {"negative tempo is stored as 0",
       -90,
       48000,
       true,
       {480},
       std::nullopt,
       expected_record(0, 0, 0, 0, true),
       true},
      {"not-a-number tempo is stored as 0",
       nan,
       48000,
       true,
       {480},
       std::nullopt,
       expected_record(0, 0, 0, 0, true),
       true},
      {"rate 0 freezes",
       120,
       0,
       true,
       {480, 480},
       std::nullopt,
       expected_record(120, 0, 0, 0, true),
       true},
      {"tempo truncated to thousandths",
       120.0009,
       48000,
       false,
       {},
       std::nullopt,
       expected_record(120, 0, 0, 0, false),
       true},
      {"a rate change recomputes the sample position",
       120,
       48000,
       true,
       {48000},
       44100.0,
       expected_record(120, 2.0, 1.0, 44100, true),
       false},
  };
  for (const Case& c : cases) {
    Transport t(c.bpm, c.rate);
    if (c.play) {
      EXPECT_TRUE(t.toggle_playing()) << c.name;
    }
    const varne::TransportInfo start = t.snapshot();
    varne::TransportInfo before = start;
    for (std::uint64_t frames : c.buffers) {
      // Each buffer gets the record of its first frame.
      EXPECT_EQ(t.tick_audio(frames), before) << c.name;
      if (c.frozen) {
        EXPECT_EQ(t.snapshot(), start) << c.name;
      }
      before = t.snapshot();
    }
    if (c.new_rate) t.set_sample_rate(*c.new_rate);
    EXPECT_EQ(t.snapshot(), c.after) << c.name;
  }
}

TEST(Transport, ToggleAndSharedCells) {
  Transport t(120, 48000);
  Transport copy = t;
  EXPECT_FALSE(t.is_playing());
  EXPECT_TRUE(copy.toggle_playing());
  EXPECT_TRUE(t.is_playing());
  t.tick_audio(480);
  EXPECT_EQ(copy.snapshot().position_samples, 480);
  EXPECT_FALSE(t.toggle_playing());
  EXPECT_FALSE(copy.is_playing());
}

}  // namespace
}  // namespace dobrix::varne_standalone
