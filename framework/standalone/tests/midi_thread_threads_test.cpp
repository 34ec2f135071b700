/*
 * Runs the MIDI thread while another thread keeps feeding note-ons into the fake layer, so
 * connecting, switching and closing all happen as events arrive. Device changes are asked for
 * through the controller and carried out later by the MIDI thread, so the test polls for them with
 * eventually(). Values set by start() or set_channel() themselves are read at once.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "framework/standalone/midi.h"
#include "framework/standalone/testing/fake_midi_layer.h"
#include "framework/standalone/tests/midi_test_util.h"

// The MIDI thread against the controller and a source that keeps sending, under
// ThreadSanitizer in the threads tree.

namespace dobrix::varne_standalone::midi {
namespace {

using namespace std::chrono_literals;

using testing::eventually;
using testing::open_names;

TEST(MidiReconcile, StartMarksAllDevicesAtOnceAndObeysCommands) {
  auto layer = std::make_shared<FakeMidiLayer>();
  layer->add_source("Drum Pad");
  const std::size_t synth = layer->add_source("Synth");
  std::atomic<bool> sending{true};
  std::thread source([&] {
    while (sending.load()) {
      layer->feed(synth, {0x99, 36, 100});
      std::this_thread::sleep_for(100us);
    }
  });
  cli::Options options;
  options.midi_channel = "10";
  {
    auto queue = make_midi_queue();
    MidiInputThread input = MidiInputThread::start(options, 1, queue, layer);
    const MidiController& controller = input.controller();
    // Read without polling: start() has to publish "*" before it returns, whether or not a source
    // is connected yet.
    EXPECT_EQ(controller.current_name(), "*");
    EXPECT_EQ(controller.ports(), 1u);
    // Channel "10" is stored counting from zero, as 9. The status byte 0x99 is a note-on for that
    // same channel, so the fed notes pass the filter.
    EXPECT_EQ(controller.channel_cell().load(), 9);
    EXPECT_TRUE(eventually([&] { return layer->open_connections().size() == 2; }));
    EXPECT_TRUE(eventually([&] { return queue->pop().has_value(); }));  // channel 10 passes

    controller.set_device("synth");
    EXPECT_TRUE(eventually([&] { return controller.current_name() == "Synth"; }));
    EXPECT_TRUE(
        eventually([&] { return open_names(*layer) == std::vector<std::string>{"Synth"}; }));
    controller.set_device(std::nullopt);
    EXPECT_TRUE(eventually([&] { return layer->open_connections().empty(); }));
    EXPECT_EQ(controller.current_name_on(1), std::nullopt);
    controller.set_channel(std::nullopt);
    EXPECT_EQ(controller.channel_cell().load(), kOmniFilter);
  }
  // The dropped handle's thread closes its connections by itself.
  EXPECT_TRUE(eventually([&] { return layer->open_connections().empty(); }));
  // Stopped only after the connections have closed, so notes keep coming throughout the shutdown.
  // The join is required: destroying a joinable std::thread ends the program, and the lambda uses
  // locals by reference.
  sending.store(false);
  source.join();
}

}  // namespace
}  // namespace dobrix::varne_standalone::midi
