/*
 * Checks the MIDI input listing and exact-name lookup over a fake layer, then the real layer on a
 * machine with neither a sequencer nor a JACK server.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <iostream>
#include <sstream>

#include "framework/standalone/midi.h"
#include "framework/standalone/rtmidi_layer.h"
#include "framework/standalone/testing/fake_midi_layer.h"

namespace dobrix::varne_standalone::midi {
namespace {

TEST(MidiList, ListsOnlineNamedSources) {
  FakeMidiLayer layer;
  layer.add_source("Keys");
  // A source without a name is left out even though it is online.
  layer.add_source("", true);
  layer.add_source("Gone", false);
  layer.add_source("Pads");
  std::ostringstream out;
  list_midi(layer, out, std::cerr);
  EXPECT_EQ(out.str(), "MIDI inputs\n  Keys\n  Pads\n");
  EXPECT_TRUE(port_present(layer, "Keys"));
  EXPECT_FALSE(port_present(layer, "keys"));
  EXPECT_FALSE(port_present(layer, "Gone"));
}

// No sound hardware and no JACK server: nothing is listed and nothing is said about it.
TEST(MidiList, WithoutSequencerOrServerListsNoneQuietly) {
  if (std::filesystem::exists("/dev/snd/seq")) GTEST_SKIP() << "this machine has an ALSA sequencer";
  // Set before the layer exists, so a JACK server running on the machine is not found by its
  // default name.
  setenv("JACK_DEFAULT_SERVER", "dobrix-no-such-server", 1);
  RtMidiLayer layer;
  std::ostringstream out;
  ::testing::internal::CaptureStderr();
  list_midi(layer, out, std::cerr);
  // Called while stderr is still captured, so the failed client must be silent too.
  EXPECT_EQ(layer.create_client("varne-standalone"), nullptr);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(out.str(), "MIDI inputs\n  (none)\n");
}

}  // namespace
}  // namespace dobrix::varne_standalone::midi
