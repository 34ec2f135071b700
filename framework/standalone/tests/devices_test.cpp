/*
 * Checks the device queries against a fake audio layer, so the results depend on the devices each
 * test adds and not on the machine. The buffer size and sample rate tests run a table of cases,
 * each on a fresh host holding at most one device, which is also made the default output. The
 * lookup and listing tests share one host, where the order of adding decides which device matches
 * first, and they make the device list fail only at the end because that setting stays on the
 * host.
 */
#include "framework/standalone/devices.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "framework/standalone/testing/fake_audio_layer.h"

namespace dobrix::varne_standalone {
namespace {

using testing::FakeAudioLayer;
using Sizes = std::vector<std::optional<std::uint32_t>>;

// The range is the only part that varies. With nullopt the default config still reads correctly
// but reports no buffer range, unlike a config that fails to read.
FakeAudioLayer::Device with_buffer(std::optional<BufferRange> range) {
  FakeAudioLayer::Device d = FakeAudioLayer::output_device("Out");
  d.default_output = DefaultConfig{2, 48000, range, SampleFormat::F32};
  return d;
}

// The name is left unset, so the device counts for the given directions but has nothing to be
// listed or found by.
FakeAudioLayer::Device unreadable(bool output, bool input) {
  FakeAudioLayer::Device d;
  d.output = output;
  d.input = input;
  return d;
}

// Each expected list begins with nullopt, the choice of no fixed size, which stays even when no
// candidate fits. A range keeps the candidates inside it: 14..512 gives 32 to 512. When the
// minimum exceeds the maximum, the result is that of the minimum alone, so 128..64 leaves 128 and
// 100..50 leaves no size. An unreported range, an unreadable config or an absent device gives the
// full list.
TEST(DeviceQueries, BufferSizes) {
  const Sizes all = {std::nullopt, 32, 64, 128, 256, 512, 1024, 2048, 4096, 8192};
  struct Case {
    std::string name;
    std::optional<FakeAudioLayer::Device> device;  // none: no device at all
    std::optional<std::string> query;
    Sizes expected;
  };
  FakeAudioLayer::Device no_default = FakeAudioLayer::output_device("Out");
  no_default.default_output = Fallible<DefaultConfig>::failure("busy");
  const std::vector<Case> cases = {
      {"14..512",
       with_buffer(BufferRange{14, 512}),
       std::nullopt,
       {std::nullopt, 32, 64, 128, 256, 512}},
      {"4096..4096", with_buffer(BufferRange{4096, 4096}), std::nullopt, {std::nullopt, 4096}},
      {"not reported", with_buffer(std::nullopt), std::nullopt, all},
      {"above the cap", with_buffer(BufferRange{16, 65536}), std::nullopt, all},
      {"0..0", with_buffer(BufferRange{0, 0}), std::nullopt, {std::nullopt}},
      {"minimum above maximum",
       with_buffer(BufferRange{128, 64}),
       std::nullopt,
       {std::nullopt, 128}},
      {"minimum above maximum, no candidate",
       with_buffer(BufferRange{100, 50}),
       std::nullopt,
       {std::nullopt}},
      {"named device",
       with_buffer(BufferRange{1024, 2048}),
       std::string("out"),
       {std::nullopt, 1024, 2048}},
      {"named device missing", with_buffer(BufferRange{1024, 2048}), std::string("nope"), all},
      {"default config unreadable", no_default, std::nullopt, all},
      {"no device", std::nullopt, std::nullopt, all},
  };
  for (const Case& c : cases) {
    FakeAudioLayer host;
    // The case without a device leaves the host empty, with no default output set. Otherwise add
    // returns the index that set_default_output takes, so a nullopt query reaches this device.
    if (c.device) host.set_default_output(host.add(*c.device));
    EXPECT_EQ(supported_output_buffer_sizes(host, c.query), c.expected) << c.name;
  }
}

// The offered rates are the candidates inside a supported range plus the device's default rate, in
// ascending order. A default of 22050 is therefore offered though it is no candidate, and 48000
// comes before a supported 96000. Configs that read as empty, with no default, give an empty list,
// while configs that fail to read give every candidate even though the default of 48000 is known.
TEST(DeviceQueries, SampleRates) {
  const std::vector<std::uint32_t> all = {44100, 48000, 88200, 96000, 176400, 192000};
  auto device = [](Fallible<std::vector<SupportedConfig>> configs,
                   std::optional<std::uint32_t> default_rate) {
    FakeAudioLayer::Device d = FakeAudioLayer::output_device("Out");
    d.output_configs = std::move(configs);
    // A missing rate stands for a default config that cannot be read, so no default rate joins the
    // list.
    d.default_output = default_rate ? Fallible<DefaultConfig>(DefaultConfig{
                                          2, *default_rate, std::nullopt, SampleFormat::F32})
                                    : Fallible<DefaultConfig>::failure("busy");
    return d;
  };
  using Configs = std::vector<SupportedConfig>;
  struct Case {
    std::string name;
    std::optional<FakeAudioLayer::Device> device;
    std::vector<std::uint32_t> expected;
  };
  const std::vector<Case> cases = {
      {"44100..48000", device(Configs{{2, 44100, 48000}}, 44100), {44100, 48000}},
      {"22050 only", device(Configs{{2, 22050, 22050}}, 22050), {22050}},
      {"default added and sorted", device(Configs{{2, 96000, 96000}}, 48000), {48000, 96000}},
      {"ranges over channels",
       device(Configs{{1, 88200, 88200}, {8, 192000, 192000}}, 88200),
       {88200, 192000}},
      {"nothing readable", device(Configs{}, std::nullopt), {}},
      {"configs unreadable", device(Fallible<Configs>::failure("busy"), 48000), all},
      {"no device", std::nullopt, all},
  };
  for (const Case& c : cases) {
    FakeAudioLayer host;
    if (c.device) host.set_default_output(host.add(*c.device));
    EXPECT_EQ(supported_output_sample_rates(host, std::nullopt), c.expected) << c.name;
  }
}

// An exact name wins; failing that, the first device of the asked direction whose name contains
// the query, ignoring case, is taken. So "out 2" finds "USB Out 2", added earlier, although "Out
// 2" differs from the query only in case. Case is ignored beyond ASCII too, as "écran" shows.
TEST(DeviceQueries, FindDevice) {
  FakeAudioLayer host;
  // Placed first so that the empty query has to pass over a device whose name cannot be read.
  host.add(unreadable(true, true));
  host.add(FakeAudioLayer::output_device("USB Out 2"));
  host.add(FakeAudioLayer::output_device("Usb Out"));
  host.add(FakeAudioLayer::input_device("Mic USB"));
  host.add(FakeAudioLayer::output_device("ÉCRAN Sortie"));
  host.add(FakeAudioLayer::output_device("Out 2"));
  host.add(FakeAudioLayer::output_device("Out"));

  struct Case {
    std::string query;
    Direction direction;
    std::optional<std::string> expected;  // none: no device
  };
  const std::vector<Case> cases = {
      {"usb", Direction::Output, "USB Out 2"},
      {"USB OUT", Direction::Output, "USB Out 2"},
      {"Usb Out", Direction::Output, "Usb Out"},  // the exact name beats an earlier match
      {"usb", Direction::Input, "Mic USB"},
      {"mic", Direction::Output, std::nullopt},
      {"écran", Direction::Output, "ÉCRAN Sortie"},
      {"Écran sortie", Direction::Output, "ÉCRAN Sortie"},
      {"Out", Direction::Output, "Out"},
      {"out 2", Direction::Output, "USB Out 2"},
      {"", Direction::Output, "USB Out 2"},  // the first readable output device
      {"", Direction::Input, "Mic USB"},
      {"nothing", Direction::Output, std::nullopt},
  };
  for (const Case& c : cases) {
    const DevicePtr d = find_device(host, c.query, c.direction);
    EXPECT_EQ(d ? d->name() : std::nullopt, c.expected) << "'" << c.query << "'";
  }

  // A device list that fails to read gives a null device, the same answer as no match.
  host.fail_device_list("gone");
  EXPECT_EQ(find_device(host, "usb", Direction::Output), nullptr);
}

TEST(DeviceQueries, ListsAndListing) {
  FakeAudioLayer empty;
  std::ostringstream out;
  // Both headings are printed even when there is nothing under them.
  list_devices(empty, out, std::cerr);
  EXPECT_EQ(out.str(), "Audio devices\nOutput:\nInput:\n");
  EXPECT_EQ(list_output_devices(empty), DeviceList{});

  FakeAudioLayer host;
  const std::size_t speakers = host.add(FakeAudioLayer::output_device("Speakers"));
  host.add(unreadable(true, true));
  host.add(FakeAudioLayer::output_device("Speakers 2"));
  FakeAudioLayer::Device duplex = FakeAudioLayer::output_device("Interface");
  // One device serving both directions must appear under both headings, and here it is the default
  // only for input.
  duplex.input = true;
  const std::size_t interface = host.add(duplex);
  host.set_default_output(speakers);
  host.set_default_input(interface);

  EXPECT_EQ(list_output_devices(host),
            (DeviceList{"Speakers", {"Speakers", "Speakers 2", "Interface"}}));
  EXPECT_EQ(enumerate_devices(host, Direction::Input), (DeviceList{"Interface", {"Interface"}}));
  std::ostringstream listing;
  list_devices(host, listing, std::cerr);
  EXPECT_EQ(listing.str(),
            "Audio devices\n"
            "Output:\n"
            "  Speakers (default)\n"
            "  Speakers 2\n"
            "  Interface\n"
            "Input:\n"
            "  Interface (default)\n");

  // An unreadable default names no default; a failing list lists nothing.
  host.set_default_output(1);
  EXPECT_EQ(list_output_devices(host).default_name, std::nullopt);
  host.fail_device_list("gone");
  EXPECT_EQ(list_output_devices(host), DeviceList{});
}

// The channel count must equal that of a supported config: 4 is refused although it lies between 2
// and 6. The rate plays no part, since 6 channels are offered only at 44100.
TEST(DeviceQueries, OutputChannelSupport) {
  FakeAudioLayer::Device d = FakeAudioLayer::output_device("Out");
  d.output_configs = std::vector<SupportedConfig>{{2, 48000, 48000}, {6, 44100, 44100}};
  FakeAudioLayer host;
  host.add(d);
  const DevicePtr device = find_device(host, "Out", Direction::Output);
  ASSERT_TRUE(device);
  EXPECT_TRUE(device_supports_output_channels(*device, 2));
  EXPECT_TRUE(device_supports_output_channels(*device, 6));
  EXPECT_FALSE(device_supports_output_channels(*device, 4));

  FakeAudioLayer::Device busy = FakeAudioLayer::output_device("Busy");
  busy.output_configs = Fallible<std::vector<SupportedConfig>>::failure("busy");
  host.add(busy);
  // Configs that cannot be read count as no support, unlike the rate query, which then offers
  // every candidate.
  EXPECT_FALSE(device_supports_output_channels(*find_device(host, "Busy", Direction::Output), 2));
}

}  // namespace
}  // namespace dobrix::varne_standalone
