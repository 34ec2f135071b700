/*
 * Checks a host's typed level, pan and cutoff calls against a RecordingHost, which logs calls and
 * keeps values in memory. set_value plants a value and value reads it back without a log entry,
 * whereas level, pan and cutoff log a plain read and their setters log set_plain. The last tests
 * cover the automates default and the log itself.
 */
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "instrument/ui/host/host.h"
#include "instrument/ui/testing/recording_host.h"

namespace dobrix {
namespace {

using testing::HostCall;
using testing::RecordingHost;

// Halves round away from zero, so 99.5 gives 100 and -0.5 gives -1. NaN becomes 0, and values
// beyond int32_t stop at its limits, because a direct cast of them would be undefined in C++.
TEST(HostSurface, LevelAndPanRoundAndSaturateThePlainValue) {
  struct Case {
    double plain;
    int32_t answer;
  };
  const std::vector<Case> cases = {
      {99.5, 100},        {-0.5, -1},
      {63.4, 63},         {std::numeric_limits<double>::quiet_NaN(), 0},
      {1e12, 2147483647}, {-1e12, -2147483647 - 1},
  };
  for (const Case& c : cases) {
    RecordingHost host;
    host.set_value(ParamKey::level(4), c.plain);
    host.set_value(ParamKey::pan(1), c.plain);
    EXPECT_EQ(host.level(4), c.answer) << c.plain;
    EXPECT_EQ(host.pan(1), c.answer) << c.plain;
    EXPECT_EQ(host.calls,
              (std::vector<HostCall>{{"plain", ParamKey::level(4)}, {"plain", ParamKey::pan(1)}}));
  }
}

TEST(HostSurface, SettersGoThroughSetPlain) {
  RecordingHost host;
  host.set_pan(2, -5);
  host.set_level(5, 127);
  host.set_cutoff(1, 3, 440.5f);
  ASSERT_EQ(host.calls.size(), 3u);
  // The shift binds tighter than the or, so pan(2) is 2 * 256 + 1 = 513.
  EXPECT_EQ(host.calls[0].key->raw(), 2u << 8 | 1);
  EXPECT_EQ(host.calls, (std::vector<HostCall>{
                            {"set_plain", ParamKey::pan(2), {-5.0}},
                            {"set_plain", ParamKey::level(5), {127.0}},
                            {"set_plain", ParamKey::filter_freq(1, 3), {440.5}},
                        }));
}

TEST(HostSurface, CutoffRoundTripOnlyNarrowsToFloat) {
  RecordingHost host;
  const double stored = 1234.56789012345;  // not a float
  ParamKey key = ParamKey::filter_freq(3, 2);
  host.set_value(key, stored);
  float hz = host.cutoff(3, 2);
  EXPECT_EQ(hz, float(stored));
  host.set_cutoff(3, 2, hz);
  // Writing back what cutoff returned replaces the stored double with its nearest float, so the
  // extra digits are lost.
  EXPECT_EQ(host.value(key), double(float(stored)));
  EXPECT_NE(host.value(key), stored);
  EXPECT_EQ(host.calls, (std::vector<HostCall>{{"plain", key}, {"set_plain", key, {double(hz)}}}));
}

TEST(HostSurface, AutomatesAnswersTrueUnlessOverridden) {
  RecordingHost host;
  // The qualified name skips virtual dispatch and runs the base class's answer, so only the second
  // call reaches the log.
  EXPECT_TRUE(host.HostSurface::automates());
  host.automate = false;
  EXPECT_FALSE(host.automates());
  EXPECT_EQ(host.calls, (std::vector<HostCall>{{"automates"}}));
}

TEST(HostSurface, RecordingHostKeepsCallsInOrderAndAnswersWhatWasSet) {
  RecordingHost host;
  host.begin(ParamKey::lfo_rate(0, 1));
  host.set_plain(ParamKey::lfo_rate(0, 1), 90);
  host.end(ParamKey::lfo_rate(0, 1));
  host.set_editor_size(1577, 1039);
  host.set_audio_buffer_size(std::nullopt);
  host.remember_buffer(256);
  host.set_midi_device(std::string("Pads"));
  host.glide_sound(3, {1, 2, 3, 4, 5, 6, 7, 8}, 0.5);
  // glide_sound is logged as one flat list: 3, the eight values, then 0.5. A nullopt buffer size
  // is logged without a number.
  EXPECT_EQ(host.calls, (std::vector<HostCall>{
                            {"begin", ParamKey::lfo_rate(0, 1)},
                            {"set_plain", ParamKey::lfo_rate(0, 1), {90}},
                            {"end", ParamKey::lfo_rate(0, 1)},
                            {"set_editor_size", std::nullopt, {1577, 1039}},
                            {"set_audio_buffer_size"},
                            {"remember_buffer", std::nullopt, {256}},
                            {"set_midi_device", std::nullopt, {}, "Pads"},
                            {"glide_sound", std::nullopt, {3, 1, 2, 3, 4, 5, 6, 7, 8, 0.5}},
                        }));
  // Read after the log comparison, because plain adds an entry of its own.
  EXPECT_EQ(host.plain(ParamKey::lfo_rate(0, 1)), 90);
  EXPECT_EQ(host.audio_buffer_size(), std::nullopt);
  EXPECT_EQ(host.midi_device(), std::optional<std::string>("Pads"));
  EXPECT_EQ(testing::describe(host.calls[1]), "set_plain(LfoRate { sound: 0, lfo: 1 }, 90)");
}

}  // namespace
}  // namespace dobrix
