#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "framework/standalone/device_cache.h"
#include "framework/standalone/midi.h"
#include "framework/standalone/testing/fake_audio_layer.h"
#include "framework/standalone/testing/fake_midi_layer.h"

namespace dobrix::varne_standalone {
namespace {

using testing::FakeAudioLayer;
using namespace std::chrono_literals;

// Holds every device enumeration (or MIDI listing, once read) made off the test's own thread
// until opened.
class Gate {
 public:
  explicit Gate(FakeAudioLayer& host) : owner_(std::this_thread::get_id()) {
    host.on_devices([this] { hold(); });
  }
  explicit Gate(FakeMidiLayer& midi) : owner_(std::this_thread::get_id()) {
    midi.on_sources([this] { hold(); });
  }

  void open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }

  bool wait_for_waiting(int n) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, 5s, [&] { return waiting_ >= n; });
  }

  int waiting() {
    std::lock_guard lock(mutex_);
    return waiting_;
  }

 private:
  void hold() {
    if (std::this_thread::get_id() == owner_) return;
    std::unique_lock lock(mutex_);
    ++waiting_;
    changed_.notify_all();
    changed_.wait(lock, [this] { return open_; });
  }

  std::thread::id owner_;
  std::mutex mutex_;
  std::condition_variable changed_;
  int waiting_ = 0;
  bool open_ = false;
};

bool wait_until_idle(const DeviceCache& cache) {
  for (int i = 0; i < 500 && cache.refreshing(); ++i) std::this_thread::sleep_for(10ms);
  return !cache.refreshing();
}

TEST(DeviceCache, OneRefreshAtATime) {
  auto host = std::make_shared<FakeAudioLayer>();
  host->add(FakeAudioLayer::output_device("Speakers"));
  host->add(FakeAudioLayer::input_device("Mic"));
  Gate gate(*host);

  DeviceCache cache(host);  // starts the first refresh, which the gate holds
  ASSERT_TRUE(gate.wait_for_waiting(1));
  cache.refresh_async();
  cache.refresh_async();
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(gate.waiting(), 1) << "a second refresh thread started";
  EXPECT_TRUE(cache.refreshing());

  gate.open();
  ASSERT_TRUE(wait_until_idle(cache));
  // One look reads the device list once for both directions.
  EXPECT_EQ(host->devices_calls(), 1u);
  EXPECT_EQ(cache.outputs(), std::vector<std::string>{"Speakers"});
  EXPECT_EQ(cache.inputs(), std::vector<std::string>{"Mic"});
  EXPECT_EQ(host->devices_calls(), 1u) << "a warm cache enumerated again";

  // A finished refresh lets the next one start and pick up new devices.
  host->add(FakeAudioLayer::output_device("Headphones"));
  cache.refresh_async();
  ASSERT_TRUE(wait_until_idle(cache));
  EXPECT_EQ(cache.outputs(), (std::vector<std::string>{"Speakers", "Headphones"}));
}

TEST(DeviceCache, ReadersNeverEnumerateOnTheirThread) {
  auto host = std::make_shared<FakeAudioLayer>();
  host->add(FakeAudioLayer::output_device("Speakers"));
  auto midi = std::make_shared<FakeMidiLayer>();
  midi->add_source("Keys");
  Gate gate(*host);

  DeviceCache cache(host, midi);
  ASSERT_TRUE(gate.wait_for_waiting(1));
  // The first look is held: a reader gets empty lists (and no-device capabilities) at once.
  EXPECT_EQ(cache.outputs(), std::vector<std::string>{});
  EXPECT_EQ(cache.output_list(), DeviceList{});
  EXPECT_EQ(cache.midi_sources(), std::vector<std::string>{});
  EXPECT_EQ(cache.sample_rates(std::nullopt).size(), std::size(kSampleRateCandidates));
  EXPECT_EQ(host->devices_calls(), 1u) << "a reader enumerated";

  gate.open();
  ASSERT_TRUE(wait_until_idle(cache));
  EXPECT_EQ(cache.outputs(), std::vector<std::string>{"Speakers"});
  EXPECT_EQ(cache.midi_sources(), std::vector<std::string>{"Keys"});
}

TEST(DeviceCache, TheMidiThreadsListingsKeepItCurrent) {
  auto host = std::make_shared<FakeAudioLayer>();
  auto midi = std::make_shared<FakeMidiLayer>();
  DeviceCache cache(host, midi);
  ASSERT_TRUE(wait_until_idle(cache));
  midi->add_source("Pads");
  auto other = std::make_shared<FakeMidiLayer>();
  other->add_source("Elsewhere");
  midi::enumerate_midi_devices(*other);  // another layer's listing is not this cache's
  EXPECT_EQ(cache.midi_sources(), std::vector<std::string>{});
  midi::enumerate_midi_devices(*midi);  // as a reconcile pass lists
  EXPECT_EQ(cache.midi_sources(), std::vector<std::string>{"Pads"});
}

// A look that began first but stores last (the background fill here, held after it read both
// layers) leaves the lists of the later look (the watcher's) in place, for the audio part and
// for the MIDI part its listing hands over as the MIDI thread's do.
TEST(DeviceCache, AnOlderLookNeverOverwritesANewerOne) {
  auto host = std::make_shared<FakeAudioLayer>();
  host->add(FakeAudioLayer::output_device("Speakers"));
  auto midi = std::make_shared<FakeMidiLayer>();
  midi->add_source("Keys");
  Gate gate(*midi);

  DeviceCache cache(host, midi);  // its first look reads both layers, then is held
  ASSERT_TRUE(gate.wait_for_waiting(1));
  host->add(FakeAudioLayer::output_device("Headphones"));
  midi->add_source("Pads");
  cache.refresh_now();
  EXPECT_EQ(cache.outputs(), (std::vector<std::string>{"Speakers", "Headphones"}));
  EXPECT_EQ(cache.midi_sources(), (std::vector<std::string>{"Keys", "Pads"}));

  gate.open();
  ASSERT_TRUE(wait_until_idle(cache));
  EXPECT_EQ(cache.outputs(), (std::vector<std::string>{"Speakers", "Headphones"}));
  EXPECT_EQ(cache.midi_sources(), (std::vector<std::string>{"Keys", "Pads"}));

  // A later look stores its lists as ever.
  host->add(FakeAudioLayer::output_device("HDMI"));
  cache.refresh_now();
  EXPECT_EQ(cache.outputs(), (std::vector<std::string>{"Speakers", "Headphones", "HDMI"}));
}

TEST(DeviceCache, KeepsWhatEachOutputOffersAndTheLastGoodLists) {
  auto host = std::make_shared<FakeAudioLayer>();
  FakeAudioLayer::Device usb = FakeAudioLayer::output_device("USB", 4, 96000);
  usb.default_output = DefaultConfig{4, 96000, BufferRange{64, 256}, SampleFormat::F32};
  host->add(FakeAudioLayer::output_device("Speakers"));
  host->add(usb);
  host->set_default_output(0);
  DeviceCache cache(host);
  ASSERT_TRUE(wait_until_idle(cache));

  const DeviceSnapshot look = cache.snapshot();
  EXPECT_EQ(look.outputs, (DeviceList{"Speakers", {"Speakers", "USB"}}));
  EXPECT_EQ(cache.sample_rates(std::string("USB")), std::vector<std::uint32_t>{96000});
  EXPECT_EQ(cache.sample_rates(std::nullopt), std::vector<std::uint32_t>{48000});
  EXPECT_EQ(cache.buffer_sizes(std::string("USB")),
            (std::vector<std::optional<std::uint32_t>>{std::nullopt, 64, 128, 256}));
  EXPECT_EQ(look.capabilities.at(2).channels, 4u);
  // A device never seen offers what no device offers.
  EXPECT_EQ(cache.buffer_sizes(std::string("HDMI")).size(), 1 + std::size(kBufferSizeCandidates));

  // A failed look keeps the last good lists rather than emptying them.
  host->fail_device_list("busy");
  cache.refresh_now();
  EXPECT_EQ(cache.outputs(), (std::vector<std::string>{"Speakers", "USB"}));
}

TEST(DeviceCache, AnOpenListRefreshesAtMostOnceASecond) {
  auto host = std::make_shared<FakeAudioLayer>();
  host->add(FakeAudioLayer::output_device("Speakers"));
  DeviceCache cache(host);
  ASSERT_TRUE(wait_until_idle(cache));
  const std::size_t first = host->devices_calls();

  // A list open for about a second and a half, asking every frame.
  const auto start = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() - start < 1500ms) {
    cache.request_refresh();
    std::this_thread::sleep_for(15ms);
  }
  ASSERT_TRUE(wait_until_idle(cache));
  const std::size_t looks = host->devices_calls() - first;
  EXPECT_GE(looks, 1u);
  EXPECT_LE(looks, 2u);
}

}  // namespace
}  // namespace dobrix::varne_standalone
