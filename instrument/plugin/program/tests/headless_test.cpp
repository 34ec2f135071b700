/*
 * Starts the instrument headless over a fake output and a fake MIDI source, then checks what it
 * prints, that MIDI turns into sound, and that the standalone link drives the controllers. The
 * fixture's start returns the running handles; tests then feed MIDI, pump buffers or go through
 * the link. The output controller, verbose flag, home folder and link are process-wide, so set-up
 * and tear-down reset them, and tests that start more than once also reset the output between
 * runs.
 */
#include "framework/standalone/headless.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "framework/standalone/channel_route.h"
#include "framework/standalone/cli.h"
#include "framework/standalone/midi.h"
#include "framework/standalone/output_controller.h"
#include "framework/standalone/testing/fake_audio_layer.h"
#include "framework/standalone/testing/fake_midi_layer.h"
#include "framework/standalone/testing/output_global_reset.h"
#include "framework/standalone/verbose.h"
#include "framework/utils/home_dir.h"
#include "instrument/core/patch.h"
#include "instrument/plugin/channel_filter.h"
#include "instrument/plugin/program/program.h"
#include "instrument/plugin/standalone_link.h"
#include "instrument/plugin/tests/temp_home.h"
#include "instrument/plugin/varne_runtime.h"

// The first half of a headless run, in-process over scripted devices: a stereo output and one
// MIDI source. The test pumps the output stream by hand.

namespace dobrix {
namespace {

namespace vs = varne_standalone;
using namespace std::chrono_literals;

// Gives up after roughly three seconds (300 waits of 10 ms), with one last check after the final
// wait.
template <typename F>
bool eventually(F&& f) {
  for (int i = 0; i < 300; ++i) {
    if (f()) return true;
    std::this_thread::sleep_for(10ms);
  }
  return f();
}

// Compares with exact zero, so even a faint tail counts as sound. An empty buffer counts as
// silent.
bool silent(const std::vector<float>& buffer) {
  for (float s : buffer) {
    if (s != 0.0f) return false;
  }
  return true;
}

class Headless : public TempHomeTest {
 protected:
  void SetUp() override {
    TempHomeTest::SetUp();
    varne::set_home_for_tests(home_.string());
    vs::audio::testing::reset_output_global();
    audio_->add(vs::testing::FakeAudioLayer::output_device("Speakers"));
    audio_->set_default_output(0);
    pads_ = midi_->add_source("Pads");
  }
  void TearDown() override {
    // Clears only the installed pointer; links made by link_standalone stay allocated until the
    // process ends.
    install_standalone_link(nullptr);
    vs::cli::set_verbose(false);
    varne::clear_home_for_tests();
    TempHomeTest::TearDown();
  }

  // Starts as run_with would: options read, verbose flag set, then the headless start. What it
  // printed meanwhile lands in `err`.
  vs::headless::Running start(const std::vector<std::string>& args, std::string& err) {
    std::ostringstream usage;
    // The lookup finds nothing for any name, so `args` alone decide the options.
    auto parsed = vs::cli::parse(
        args, [](const std::string&) { return std::nullopt; }, usage);
    EXPECT_TRUE(parsed) << ::testing::PrintToString(args);
    vs::cli::set_verbose(parsed.value().verbose);
    ::testing::internal::CaptureStderr();
    vs::headless::Running running =
        vs::headless::start<HotShellWrapper>(parsed.value(), vs::Layers{audio_, midi_});
    err = ::testing::internal::GetCapturedStderr();
    return running;
  }

  std::shared_ptr<vs::testing::FakeAudioLayer> audio_ =
      std::make_shared<vs::testing::FakeAudioLayer>();
  std::shared_ptr<vs::FakeMidiLayer> midi_ = std::make_shared<vs::FakeMidiLayer>();
  // What add_source returned for "Pads"; feed() takes it to pick the source.
  std::size_t pads_ = 0;
};

TEST_F(Headless, StartPrintsItsStatusLinesInOrderOnlyWhenVerbose) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> lines;  // in this order
    bool default_midi_line;
  };
  const std::vector<Case> cases = {
      {{"-v"},
       {"Output: Speakers @ 48000 Hz, 2 ch\n", "Plugin: Dobrix\n",
        "MIDI input: All devices (default)\n", "Ctrl-C to quit.\n"},
       true},
      {{"-v", "--midi-input", "x"},
       {"Output: Speakers @ 48000 Hz, 2 ch\n", "Plugin: Dobrix\n", "Ctrl-C to quit.\n"},
       false},
  };
  for (const Case& c : cases) {
    std::string err;
    vs::headless::Running running = start(c.args, err);
    std::size_t at = 0;
    for (const std::string& line : c.lines) {
      // Each search begins where the last match ended, so a line printed too early is not found
      // and the order is checked along with the text.
      const std::size_t found = err.find(line, at);
      ASSERT_NE(found, std::string::npos) << line << "in order in:\n" << err;
      at = found + line.size();
    }
    // The ordered search cannot show that a line is absent, so the default MIDI line is checked on
    // its own: present for -v alone, absent once --midi-input names a source.
    EXPECT_EQ(err.find("MIDI input: All devices") != std::string::npos, c.default_midi_line) << err;
    vs::audio::testing::reset_output_global();
  }

  std::string quiet;
  vs::headless::Running running = start({}, quiet);
  EXPECT_EQ(quiet, "");
}

TEST_F(Headless, NoteFromMidiSourceSoundsInTheNextBuffer) {
  std::string err;
  vs::headless::Running running = start({}, err);
  // The source may be connected only after start has returned, so wait for the connection before
  // feeding it.
  ASSERT_TRUE(eventually([&] { return !midi_->open_connections().empty(); }));
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(silent(audio_->pump(256))) << i;

  // A note-on for note 48 with velocity 100. The silent blocks before it rule out any other source
  // of sound.
  midi_->feed(pads_, {0x90, 48, 100});
  EXPECT_FALSE(silent(audio_->pump(256)));
}

// The link as the program installs it: a kit's MIDI channel sets the global input filter.
TEST_F(Headless, KitChannelSetsTheGlobalMidiFilter) {
  link_standalone(vs::Launch{{}, {}, vs::Layers{audio_, midi_}});
  struct Case {
    std::uint8_t kit_channel;
    std::uint8_t filter;
  };
  // Kit channels count from 1 and the filter from 0, so 10 becomes 9 and 16 becomes 15. Kit
  // channel 0 names no single channel and is stored as 255.
  for (const Case& c : {Case{10, 9}, Case{0, 255}, Case{16, 15}}) {
    std::string err;
    vs::headless::Running running = start({}, err);
    const vs::midi::MidiController* global = vs::midi::global();
    ASSERT_NE(global, nullptr);
    // Differs from each expected filter value, so the check below passes only if loading the kit
    // really wrote the cell.
    global->set_channel(3);

    Patch kit;
    kit.midi_channel = c.kit_channel;
    const std::string json = Patch::to_json(kit);
    {
      // The lock is held for the load alone and released at the end of this block, before the
      // filter is read.
      auto runtime = running.handles.runtime->lock();
      ASSERT_TRUE(runtime);
      EXPECT_FALSE(
          (*runtime)->load_state({reinterpret_cast<const std::uint8_t*>(json.data()), json.size()}))
          << int(c.kit_channel);
    }
    EXPECT_EQ(global->channel_cell().load(), c.filter) << int(c.kit_channel);
    vs::audio::testing::reset_output_global();
  }
}

// The settings page and the settings watcher reach the running program's controllers and the
// launch's device layers through the link.
TEST_F(Headless, LinkReachesTheRunningControllers) {
  link_standalone(vs::Launch{{"-v", "--output=Speakers"}, {}, vs::Layers{audio_, midi_}});
  const StandaloneLink* link = standalone_link();
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(link->args(), (std::vector<std::string>{"-v", "--output=Speakers"}));
  // No stream has started and SetUp cleared the output controller, so there is nothing to adapt
  // and the link answers null.
  EXPECT_EQ(link->output(), nullptr);
  // The lists come from the program's device cache once a look has been taken.
  link->refresh_device_lists();
  EXPECT_EQ(link->list_output_devices(), (OutputDevices{"Speakers", {"Speakers"}}));
  EXPECT_EQ(link->supported_output_sample_rates(std::nullopt), std::vector<uint32_t>{48000});
  EXPECT_EQ(link->refresh_midi_devices(), std::vector<std::string>{"Pads"});

  std::string err;
  vs::headless::Running running = start({}, err);
  // The same link that answered null before the start now finds the controller, because it looks
  // it up on each call.
  std::unique_ptr<const OutputLink> output = link->output();
  std::unique_ptr<const MidiLink> midi = link->midi();
  ASSERT_NE(output, nullptr);
  ASSERT_NE(midi, nullptr);
  EXPECT_EQ(output->current_name(), std::optional<std::string>("Speakers"));
  EXPECT_EQ(output->sample_rate(), 48000u);
  EXPECT_EQ(output->device_channels(), 2u);
  // The pair is crossed, left 1 and right 0, so arguments swapped on the way would be caught. The
  // host's own route cell is compared too, so the check does not rest on the link's answers alone.
  output->set_channel_route(1, 0);
  EXPECT_EQ(output->left_channel(), 1u);
  EXPECT_EQ(output->right_channel(), 0u);
  EXPECT_EQ(vs::audio::output_global()->cells()->route.load(), vs::ChannelRoute::pair(1, 0).word());
  // The link takes the filter's zero-based numbering, so 4 is stored as 4, without the shift by
  // one that a kit's channel gets.
  midi->set_channel(std::uint8_t(4));
  EXPECT_EQ(vs::midi::global()->channel_cell().load(), 4u);
  vs::audio::testing::reset_output_global();
}

}  // namespace
}  // namespace dobrix
