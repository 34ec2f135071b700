/*
 * Checks how MIDI input slots are matched to sources, using a fake MIDI layer whose sources can
 * come, go and fail. The tests built on Rig call reconcile() on the test thread, one pass at a
 * time, so a change to the sources or to the slot's target shows only after the next pass. The
 * rest go through MidiInputThread::start() and check how options become a channel filter and a
 * port count, and which controller is kept as the global one.
 */
#include "framework/standalone/midi_reconcile.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "framework/standalone/midi.h"
#include "framework/standalone/testing/fake_midi_layer.h"
#include "framework/standalone/tests/midi_test_util.h"
#include "framework/standalone/verbose.h"

namespace dobrix::varne_standalone::midi {
namespace {

using namespace std::chrono_literals;

using testing::eventually;
using testing::open_names;

// One slot on port 0, driven pass by pass.
struct Rig {
  FakeMidiLayer layer;
  // One element for the one port. entry() reads the first element without checking, so the vector
  // must not be empty.
  CurrentDevices current{std::vector<std::optional<std::string>>(1)};
  std::shared_ptr<MidiQueue> queue = make_midi_queue();
  std::shared_ptr<ChannelCell> channel = std::make_shared<ChannelCell>(kOmniFilter);
  std::ostringstream err;
  ReconcileContext context{layer, current, queue, channel, err};
  Slot slot;

  void pass() { reconcile(slot, context); }
  // What lock() returns lives until the end of the return expression, so the name is copied out
  // before it goes away.
  std::optional<std::string> entry() { return *current.lock()->begin(); }
};

TEST(MidiReconcile, NamedTargetFollowsTheFirstMatchingSource) {
  cli::set_verbose(true);
  Rig rig;
  rig.layer.add_source("Other");
  const std::size_t first = rig.layer.add_source("USB Keystation");
  rig.layer.add_source("keyboard KEY 2");
  // Matching ignores case and accepts a part of the name: "key" fits "USB Keystation" and
  // "keyboard KEY 2" but not "Other". Of the two that fit, the one added first wins.
  rig.slot.target = DeviceTarget::named("key");

  rig.pass();
  // A second pass with nothing changed must neither connect again nor print again, which is why
  // the expected text below names the first connection once.
  rig.pass();
  EXPECT_EQ(open_names(rig.layer), std::vector<std::string>{"USB Keystation"});
  EXPECT_EQ(rig.layer.open_connections().at(0).in_port, "varne-standalone-in");
  EXPECT_EQ(rig.entry(), "USB Keystation");

  // 0x90 is a note-on on the first MIDI channel, which the event carries as channel 0, followed by
  // note 36 and velocity 100.
  rig.layer.feed(first, {0x90, 36, 100});
  std::optional<MidiEvent> event = rig.queue->pop();
  ASSERT_TRUE(event);
  EXPECT_EQ(event->body, varne::EventBody(varne::NoteOn{0, 0, 36, 100}));

  rig.layer.remove_source(first);
  // One pass does both halves of the change: it drops the vanished source and connects the next
  // match, in the order the messages show.
  rig.pass();
  EXPECT_EQ(open_names(rig.layer), std::vector<std::string>{"keyboard KEY 2"});
  EXPECT_EQ(rig.entry(), "keyboard KEY 2");
  EXPECT_EQ(rig.err.str(),
            "MIDI input (port 0): USB Keystation\n"
            "MIDI input (port 0): disconnected from USB Keystation\n"
            "MIDI input (port 0): keyboard KEY 2\n");
  // The flag is not part of the rig and outlasts it, so it is put back for the tests that follow.
  cli::set_verbose(false);
}

// A pass that fails leaves the entry empty, and the next pass tries again without a new command.
// Client and connect failures are switched on one after the other so that each stage fails by
// itself.
TEST(MidiReconcile, FailuresLeaveNoDeviceAndRetry) {
  Rig rig;
  rig.layer.add_source("Keys");
  rig.slot.target = DeviceTarget::named("keys");
  rig.layer.set_fail_clients(true);
  rig.pass();
  EXPECT_EQ(rig.entry(), std::nullopt);
  rig.layer.set_fail_clients(false);
  rig.layer.set_fail_connects(true);
  rig.pass();
  EXPECT_EQ(rig.entry(), std::nullopt);
  rig.layer.set_fail_connects(false);
  rig.pass();
  EXPECT_EQ(rig.entry(), "Keys");
  rig.slot.target = DeviceTarget::none();
  rig.pass();
  EXPECT_TRUE(rig.layer.open_connections().empty());
  EXPECT_EQ(rig.entry(), std::nullopt);
}

TEST(MidiReconcile, AllConnectsDuplicateNamesOnceAndNamedKeepsTheFirst) {
  Rig rig;
  rig.layer.add_source("Pad A");
  rig.layer.add_source("Pad A");
  rig.layer.add_source("Keys");
  rig.layer.add_source("Pad B");
  rig.layer.add_source("Offline Pad", false);
  // Five sources give three connections: the second "Pad A" shares a name already connected, and
  // "Offline Pad" was added as not online. The published name is "*" rather than a list.
  rig.slot.target = DeviceTarget::all();
  rig.pass();
  rig.pass();
  EXPECT_EQ(open_names(rig.layer), (std::vector<std::string>{"Pad A", "Keys", "Pad B"}));
  // Id 0 is the source added first, so it is the later duplicate that was skipped.
  EXPECT_EQ(rig.layer.open_connections().at(0).source_id, 0u);
  EXPECT_EQ(rig.entry(), "*");

  // Narrowing from all devices to a name closes what no longer belongs. "Pad B" matches too, but a
  // named target holds one connection.
  rig.slot.target = DeviceTarget::named("PAD");
  rig.pass();
  EXPECT_EQ(open_names(rig.layer), std::vector<std::string>{"Pad A"});
  EXPECT_EQ(rig.entry(), "Pad A");
}

TEST(MidiReconcile, ExtraNamesAreReportedAndBadChannelIsOmni) {
  auto layer = std::make_shared<FakeMidiLayer>();
  cli::Options options;
  options.midi_input = {"a", "b", "c"};
  options.midi_channel = "seventeen";
  ::testing::internal::CaptureStderr();
  // The capture ends as soon as start() returns, so the message has to be written before that. It
  // is also the whole text: the unusable channel goes unmentioned here.
  MidiInputThread input = MidiInputThread::start(options, 1, make_midi_queue(), layer);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "(--midi-input: 3 devices given but the plugin has 1 MIDI input port(s); ignoring the "
            "extra device(s))\n");
  EXPECT_EQ(input.controller().channel_cell().load(), kOmniFilter);
  EXPECT_EQ(input.controller().current_name(), std::nullopt);
}

// A channel filter the input cannot use listens on every channel, and -v says so.
TEST(MidiReconcile, UnusableChannelListensOnEveryChannelAndSaysSoWithVerbose) {
  auto layer = std::make_shared<FakeMidiLayer>();
  cli::set_verbose(true);
  // 0 and 17 lie just outside the range 1-16, and "ten" is not a number at all.
  for (const char* channel : {"17", "0", "ten"}) {
    cli::Options options;
    options.midi_channel = channel;
    ::testing::internal::CaptureStderr();
    MidiInputThread input = MidiInputThread::start(options, 1, make_midi_queue(), layer);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "MIDI channel '" + std::string(channel) +
                  "' is not `omni` or a channel 1-16: listening on every channel\n");
    EXPECT_EQ(input.controller().channel_cell().load(), kOmniFilter) << channel;
  }
  cli::set_verbose(false);
}

TEST(MidiReconcile, GlobalControllerFirstInstallWins) {
  auto layer = std::make_shared<FakeMidiLayer>();
  MidiInputThread first = MidiInputThread::start({}, 1, make_midi_queue(), layer);
  MidiInputThread second = MidiInputThread::start({}, 2, make_midi_queue(), layer);
  install_global(first.controller());
  // The differing port counts tell the two controllers apart: reading 1 afterwards means the
  // second install changed nothing.
  install_global(second.controller());
  ASSERT_NE(global(), nullptr);
  EXPECT_EQ(global()->ports(), 1u);
  EXPECT_TRUE(std::atomic<const MidiController*>{}.is_always_lock_free);
}

}  // namespace
}  // namespace dobrix::varne_standalone::midi
