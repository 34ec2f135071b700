#include <RtAudio.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "framework/standalone/devices.h"
#include "framework/standalone/jack_lister.h"
#include "framework/standalone/jack_server_probe.h"
#include "framework/standalone/rtaudio_layer.h"
#include "framework/standalone/rtmidi_layer.h"
#include "framework/standalone/testing/busy_without_throwing.h"
#include "framework/standalone/testing/jack_client_name.h"
#include "framework/standalone/testing/jack_registrations.h"
#include "framework/standalone/tests/jack/own_jack_server.h"

// These tests run against the private JACK server that the jack_server fixture starts (dummy
// driver, 48000 Hz, 256-frame periods); JACK_DEFAULT_SERVER names it.

namespace dobrix::varne_standalone {
namespace {

using namespace std::chrono_literals;
using testing::JackRegistrations;
using testing::OwnServer;

template <typename F>
bool eventually(F&& f) {
  for (int i = 0; i < 500; ++i) {
    if (f()) return true;
    std::this_thread::sleep_for(10ms);
  }
  return f();
}

TEST(RtAudioJack, ListsTheServerAsDefaultDevice) {
  RtAudioLayer layer(testing::jack_client_name());
  std::ostringstream out;
  list_devices(layer, out, std::cerr);
  const std::string listing = out.str();
  EXPECT_EQ(listing.rfind("Audio devices\nOutput:\n  system (default)\n", 0), 0u) << listing;
  EXPECT_NE(listing.find("Input:\n  system (default)\n"), std::string::npos) << listing;

  const DevicePtr system = find_device(layer, "system", Direction::Output);
  ASSERT_TRUE(system);
  const auto def = system->default_output_config();
  ASSERT_TRUE(def) << def.error();
  EXPECT_EQ(def.value(), (DefaultConfig{2, 48000, std::nullopt, SampleFormat::F32}));
  EXPECT_TRUE(device_supports_output_channels(*system, 2));
  EXPECT_EQ(supported_output_sample_rates(layer, std::string("system")),
            std::vector<std::uint32_t>{48000});
}

TEST(RtAudioJack, OutputStreamRunsUntilDropped) {
  RtAudioLayer layer(testing::jack_client_name());
  const DevicePtr system = find_device(layer, "system", Direction::Output);
  ASSERT_TRUE(system);

  std::atomic<int> calls{0};
  std::atomic<std::size_t> samples_seen{0};
  auto stream = system->build_output_stream(
      StreamConfig{std::nullopt, 48000, 2},
      [&](float* data, std::size_t samples) {
        for (std::size_t i = 0; i < samples; ++i) data[i] = 0.0f;
        samples_seen.store(samples);
        calls.fetch_add(1);
      },
      [](const std::string& error) { ADD_FAILURE() << "stream error: " << error; });
  ASSERT_TRUE(stream) << stream.error();
  EXPECT_EQ(stream.value()->buffer_frames(), 256u);
  EXPECT_EQ(calls.load(), 0) << "the stream ran before it was started";

  EXPECT_EQ(stream.value()->start(), std::nullopt);
  ASSERT_TRUE(eventually([&] { return calls.load() >= 5; }));
  EXPECT_EQ(samples_seen.load(), 256u * 2);

  stream.value().reset();
  const int after_drop = calls.load();
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(calls.load(), after_drop) << "the callback ran after the stream was dropped";
}

// libjack ends a closing client's process thread with asynchronous cancellation, even while our
// callback runs: the stream must be dropped without unwinding the callback from wherever it was
// (which ends the process with "terminate called without an active exception").
TEST(RtAudioJack, DroppingAStreamLetsARunningCallbackFinish) {
  RtAudioLayer layer(testing::jack_client_name());
  const DevicePtr system = find_device(layer, "system", Direction::Output);
  ASSERT_TRUE(system);

  std::atomic<bool> slow{false};
  std::atomic<bool> inside{false};
  std::atomic<int> finished{0};
  std::atomic<int> steps{0};
  auto stream = system->build_output_stream(
      StreamConfig{std::nullopt, 48000, 2},
      [&](float* data, std::size_t samples) {
        std::fill_n(data, samples, 0.0f);
        if (slow.load()) {
          inside.store(true);
          testing::busy_without_throwing([&] { steps.fetch_add(1); }, 500ms);
          finished.fetch_add(1);
        }
      },
      nullptr);
  ASSERT_TRUE(stream) << stream.error();
  ASSERT_EQ(stream.value()->start(), std::nullopt);
  slow.store(true);
  ASSERT_TRUE(eventually([&] { return inside.load(); }));
  stream.value().reset();
  EXPECT_GE(finished.load(), 1) << "the callback was cut off";
}

TEST(RtAudioJack, InputStreamRuns) {
  RtAudioLayer layer(testing::jack_client_name());
  const DevicePtr system = find_device(layer, "system", Direction::Input);
  ASSERT_TRUE(system);
  std::atomic<int> calls{0};
  auto stream = system->build_input_stream(
      StreamConfig{std::nullopt, 48000, 2},
      [&](const float*, std::size_t samples) {
        if (samples == 512) calls.fetch_add(1);
      },
      nullptr);
  ASSERT_TRUE(stream) << stream.error();
  EXPECT_EQ(stream.value()->start(), std::nullopt);
  EXPECT_TRUE(eventually([&] { return calls.load() >= 5; }));
}

// The server going away under a playing stream: its reason comes once through the error
// callback, and the stream still closes when its owner drops it.
TEST(RtAudioJack, LostServerIsReported) {
  OwnServer server;
  ASSERT_TRUE(server.started());
  RtAudioLayer layer(testing::jack_client_name());
  const DevicePtr system = find_device(layer, "system", Direction::Output);
  ASSERT_TRUE(system);

  std::atomic<int> calls{0};
  std::mutex mutex;
  std::vector<std::string> errors;
  auto stream = system->build_output_stream(
      StreamConfig{std::nullopt, 48000, 2},
      [&](float* data, std::size_t samples) {
        std::fill_n(data, samples, 0.0f);
        calls.fetch_add(1);
      },
      [&](const std::string& error) {
        std::lock_guard lock(mutex);
        errors.push_back(error);
      });
  ASSERT_TRUE(stream) << stream.error();
  ASSERT_EQ(stream.value()->start(), std::nullopt);
  ASSERT_TRUE(eventually([&] { return calls.load() >= 5; }));

  ASSERT_TRUE(server.stop());
  EXPECT_TRUE(eventually([&] {
    std::lock_guard lock(mutex);
    return !errors.empty();
  }));
  stream.value().reset();
  std::lock_guard lock(mutex);
  EXPECT_EQ(errors, std::vector<std::string>{"JACK server has been closed"});
}

TEST(RtAudioJack, WrongRateFailsToBuild) {
  RtAudioLayer layer(testing::jack_client_name());
  const DevicePtr system = find_device(layer, "system", Direction::Output);
  ASSERT_TRUE(system);
  auto stream = system->build_output_stream(
      StreamConfig{std::nullopt, 44100, 2}, [](float*, std::size_t) {}, nullptr);
  ASSERT_FALSE(stream);
  EXPECT_FALSE(stream.error().empty());
}

// A client with the given audio ports, active while it lives. `flags` go on every port besides
// its direction (a sound card's: JackPortIsPhysical | JackPortIsTerminal).
class PortClient {
 public:
  PortClient(const std::string& name, int inputs, int outputs, unsigned long flags = 0) {
    client_ = jack_client_open(name.c_str(), JackNoStartServer, nullptr);
    if (!client_) return;
    add(inputs, outputs, flags);
    jack_activate(client_);
  }
  ~PortClient() {
    if (client_) jack_client_close(client_);
  }
  PortClient(const PortClient&) = delete;
  PortClient& operator=(const PortClient&) = delete;

  bool ok() const { return client_ != nullptr && !failed_; }

  // More ports, after those that other clients registered meanwhile in the server's list.
  void add(int inputs, int outputs, unsigned long flags = 0) {
    for (int i = 0; i < inputs; ++i) reg("in" + std::to_string(inputs_++), JackPortIsInput | flags);
    for (int i = 0; i < outputs; ++i) {
      reg("out" + std::to_string(outputs_++), JackPortIsOutput | flags);
    }
  }

 private:
  void reg(const std::string& port, unsigned long flags) {
    failed_ = failed_ ||
              !jack_port_register(client_, port.c_str(), JACK_DEFAULT_AUDIO_TYPE, flags, 0);
  }

  jack_client_t* client_ = nullptr;
  int inputs_ = 0;
  int outputs_ = 0;
  bool failed_ = false;
};

// name, output channels, input channels, rate (0: unreadable), default output
using Listed = std::tuple<std::string, unsigned, unsigned, unsigned, bool>;

unsigned most_channels(const Fallible<std::vector<SupportedConfig>>& configs) {
  unsigned most = 0;
  if (configs) {
    for (const SupportedConfig& c : configs.value()) most = std::max<unsigned>(most, c.channels);
  }
  return most;
}

// What RtAudio's own JACK back end lists, one probe client per question.
std::vector<Listed> rtaudio_listing() {
  std::vector<Listed> out;
  RtAudio rt(RtAudio::UNIX_JACK);
  rt.showWarnings(false);
  const unsigned count = rt.getDeviceCount();
  for (unsigned i = 0; i < count; ++i) {
    const RtAudio::DeviceInfo info = rt.getDeviceInfo(i);
    out.emplace_back(info.name, info.outputChannels, info.inputChannels,
                     info.probed ? info.preferredSampleRate : 0, info.isDefaultOutput);
  }
  return out;
}

std::vector<Listed> layer_listing(RtAudioLayer& layer) {
  std::vector<Listed> out;
  const DevicePtr def = layer.default_output_device();
  const auto devices = layer.devices();
  if (!devices) return out;
  for (const DevicePtr& d : devices.value()) {
    auto config = d->default_output_config();
    if (!config) config = d->default_input_config();
    out.emplace_back(d->name().value_or(""), most_channels(d->supported_output_configs()),
                     most_channels(d->supported_input_configs()),
                     config ? config.value().sample_rate : 0,
                     def && def->name() == d->name() && d->can_output());
  }
  return out;
}

// The one lister client lists what RtAudio's probes list, in their order, with the same default,
// rate and channel counts, and asking again opens no further client.
TEST(RtAudioJack, OneListerClientListsWhatRtAudioLists) {
  const std::string tag = std::to_string(getpid());
  PortClient sink("dbxsink" + tag, 3, 1);
  PortClient source("dbxsource" + tag, 0, 2);
  ASSERT_TRUE(sink.ok() && source.ok());
  auto lister = std::make_shared<JackLister>("dbxlister" + tag);
  RtAudioLayer layer(testing::jack_client_name(), lister);

  const std::vector<Listed> expected = rtaudio_listing();
  ASSERT_GE(expected.size(), 3u);
  EXPECT_EQ(layer_listing(layer), expected);
  EXPECT_EQ(layer.backend(), std::optional<std::string>("JACK"));

  JackRegistrations joined("dbxwatch" + tag);
  ASSERT_TRUE(joined.ok());
  for (int i = 0; i < 10; ++i) layer_listing(layer);
  std::this_thread::sleep_for(200ms);  // notifications come asynchronously
  EXPECT_EQ(joined.take(), std::vector<std::string>{});
  EXPECT_EQ(lister->opens(), 1u);
  // The watch does see a client that joins.
  PortClient late("dbxlate" + tag, 1, 0);
  EXPECT_TRUE(eventually([&] { return !joined.take().empty(); }));
}

// A server whose first client only gives audio (a microphone listed ahead of the speakers, as
// PipeWire lists them): the default output is the first device that takes audio, the default
// input the first that gives it, and the listing marks the same ones.
TEST(RtAudioJack, DefaultsAreTheFirstDevicesOfTheirDirection) {
  OwnServer server(/*verbose=*/false, /*client_timeout_ms=*/0, /*playback_ports=*/0);
  ASSERT_TRUE(server.started());
  const std::string tag = std::to_string(getpid());
  PortClient source("dbxsource" + tag, 0, 2);
  PortClient sink("dbxsink" + tag, 2, 0);
  PortClient later("dbxlater" + tag, 1, 1);
  ASSERT_TRUE(source.ok() && sink.ok() && later.ok());
  auto lister = std::make_shared<JackLister>("dbxlister" + tag);
  RtAudioLayer layer(testing::jack_client_name(), lister);

  const DevicePtr out = layer.default_output_device();
  ASSERT_TRUE(out);
  EXPECT_EQ(out->name(), "dbxsink" + tag);
  const DevicePtr in = layer.default_input_device();
  ASSERT_TRUE(in);
  EXPECT_EQ(in->name(), "system");

  std::ostringstream listing;
  list_devices(layer, listing, std::cerr);
  EXPECT_EQ(listing.str(), "Audio devices\nOutput:\n  dbxsink" + tag + " (default)\n  dbxlater" +
                               tag + "\nInput:\n  system (default)\n  dbxsource" + tag +
                               "\n  dbxlater" + tag + "\n");
}

// The default output is the first device with physical playback ports (a sound card, a PipeWire
// sink), else the first that takes audio; the default input likewise with physical capture ports;
// and a client is one device however its ports run in the server's list. PipeWire lists the ports
// that give audio first, so that an effect's outputs come ahead of the sink and its inputs after.
TEST(RtAudioJack, DefaultsArePhysicalPortsFirst) {
  constexpr unsigned long kPhysical = JackPortIsPhysical | JackPortIsTerminal;
  // Ports of a client, in the order they join the graph; a client named again adds to its own.
  struct Ports {
    std::string client;
    int inputs = 0;
    int outputs = 0;
    unsigned long flags = 0;
  };
  // A sink as PipeWire shows it: physical playback ports and plain monitor ports.
  const std::vector<Ports> sink = {{"sink", 2, 0, kPhysical}, {"sink", 0, 2}};
  const auto with = [](std::vector<Ports> before, const std::vector<Ports>& more,
                       std::vector<Ports> after = {}) {
    before.insert(before.end(), more.begin(), more.end());
    before.insert(before.end(), after.begin(), after.end());
    return before;
  };
  struct Graph {
    const char* what;
    bool system;  // jackd's "system" client, two ports each way, ahead of the others
    std::vector<Ports> ports;
    std::string listing;  // the defaults marked
  };
  const std::vector<Graph> graphs = {
      {"a duplex client ahead of the sink", false, with({{"fx", 2, 2}}, sink),
       "Output:\n  fx\n  sink (default)\nInput:\n  fx (default)\n  sink\n"},
      {"a duplex client around the sink, in PipeWire's order", false,
       with({{"fx", 0, 2}}, sink, {{"fx", 2, 0}}),
       "Output:\n  fx\n  sink (default)\nInput:\n  fx (default)\n  sink\n"},
      {"a capture source ahead of the sink", false, with({{"mic", 0, 2, kPhysical}}, sink),
       "Output:\n  sink (default)\nInput:\n  mic (default)\n  sink\n"},
      {"a duplex client ahead of a capture source", false,
       with({{"fx", 2, 2}, {"mic", 0, 2, kPhysical}}, sink),
       "Output:\n  fx\n  sink (default)\nInput:\n  fx\n  mic (default)\n  sink\n"},
      {"only the sink", false, sink, "Output:\n  sink (default)\nInput:\n  sink (default)\n"},
      {"jackd's system with a duplex client", true, {{"fx", 2, 2}},
       "Output:\n  system (default)\n  fx\nInput:\n  system (default)\n  fx\n"},
  };
  for (const Graph& graph : graphs) {
    SCOPED_TRACE(graph.what);
    const int system_ports = graph.system ? -1 : 0;
    OwnServer server(/*verbose=*/false, /*client_timeout_ms=*/0, system_ports, system_ports);
    ASSERT_TRUE(server.started());
    std::map<std::string, std::unique_ptr<PortClient>> clients;
    for (const Ports& p : graph.ports) {
      auto& client = clients[p.client];
      if (client) {
        client->add(p.inputs, p.outputs, p.flags);
      } else {
        client = std::make_unique<PortClient>(p.client, p.inputs, p.outputs, p.flags);
      }
      ASSERT_TRUE(client->ok()) << p.client;
    }
    RtAudioLayer layer(testing::jack_client_name(), std::make_shared<JackLister>("dbxlister"));
    std::ostringstream listing;
    list_devices(layer, listing, std::cerr);
    // The marks are the devices that a start without --output or --input opens.
    EXPECT_EQ(listing.str(), "Audio devices\n" + graph.listing);
  }
}

// The full names of the ports connected to a port, in no particular order.
std::vector<std::string> connections_of(jack_client_t* client, const std::string& port) {
  std::vector<std::string> names;
  jack_port_t* p = jack_port_by_name(client, port.c_str());
  if (!p) return names;
  if (const char** all = jack_port_get_all_connections(client, p)) {
    for (const char** c = all; *c; ++c) names.emplace_back(*c);
    jack_free(all);
  }
  return names;
}

// A device is a client's ports, found by the client's exact name: not as a pattern, not inside
// another client's name, not in a port's short name.
TEST(RtAudioJack, DevicesAreMatchedByTheirExactClientName) {
  struct Row {
    std::string name;
    int inputs;   // the device's channels for our output
    int outputs;  // for our input
  };
  const std::string tag = std::to_string(getpid());
  const std::vector<Row> rows = {
      {"dbx(" + tag, 2, 0},          {"dbx+" + tag, 1, 1}, {"dbx[" + tag, 2, 2},
      {"dbx." + tag, 1, 0},          {"dbxx" + tag, 3, 1}, {"dbxsink" + tag, 2, 0},
      {"dbxsink" + tag + "b", 1, 0}, {"playback", 1, 0},
  };
  std::vector<std::unique_ptr<PortClient>> clients;
  for (const Row& row : rows) {
    clients.push_back(std::make_unique<PortClient>(row.name, row.inputs, row.outputs));
    ASSERT_TRUE(clients.back()->ok()) << row.name;
  }
  jack_client_t* watch = jack_client_open(("dbxwatch" + tag).c_str(), JackNoStartServer, nullptr);
  ASSERT_TRUE(watch);
  RtAudioLayer layer("dbxstream" + tag);
  const auto devices = layer.devices();
  ASSERT_TRUE(devices) << devices.error();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto at = std::find_if(devices.value().begin(), devices.value().end(),
                                 [&](const DevicePtr& d) { return d->name() == row.name; });
    ASSERT_NE(at, devices.value().end());
    const DevicePtr& device = *at;
    EXPECT_EQ(most_channels(device->supported_output_configs()), unsigned(row.inputs));
    EXPECT_EQ(most_channels(device->supported_input_configs()), unsigned(row.outputs));

    // Each of a started stream's ports is connected to the device's port of its number alone;
    // the server shows a new connection from its next period on.
    const auto connected_alone = [&](const std::string& ours, const std::string& theirs,
                                     int count) {
      for (int c = 0; c < count; ++c) {
        const std::string port = "dbxstream" + tag + ":" + ours + std::to_string(c);
        const std::vector<std::string> want{row.name + ":" + theirs + std::to_string(c)};
        EXPECT_TRUE(eventually([&] { return connections_of(watch, port) == want; }))
            << port << " to " << ::testing::PrintToString(connections_of(watch, port));
      }
    };
    const StreamConfig out_config{std::nullopt, 48000, std::uint16_t(row.inputs)};
    auto out = device->build_output_stream(
        out_config, [](float* data, std::size_t n) { std::fill_n(data, n, 0.0f); }, nullptr);
    ASSERT_TRUE(out) << out.error();
    ASSERT_EQ(out.value()->start(), std::nullopt);
    connected_alone("outport ", "in", row.inputs);
    out.value().reset();
    if (row.outputs == 0) continue;
    const StreamConfig in_config{std::nullopt, 48000, std::uint16_t(row.outputs)};
    auto in = device->build_input_stream(
        in_config, [](const float*, std::size_t) {}, nullptr);
    ASSERT_TRUE(in) << in.error();
    ASSERT_EQ(in.value()->start(), std::nullopt);
    connected_alone("inport ", "out", row.outputs);
  }
  jack_client_close(watch);
}

// libjack reports a server that turns a client away (or drops it during the handshake) as it
// reports no server at all. While a server takes connections, that is a server that did not
// answer, never a reason to fall back to ALSA; with no server of that name it stays no server.
TEST(RtAudioJack, AServerThatTurnsAClientAwayIsNotTakenForNone) {
  struct Row {
    const char* name;
    bool server_there;
    JackReach::Kind kind;
  };
  const Row rows[] = {{"server there", true, JackReach::Kind::NoAnswer},
                      {"no server", false, JackReach::Kind::NoServer}};
  const std::string shared = std::getenv("JACK_DEFAULT_SERVER");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    if (!row.server_there) {
      setenv("JACK_DEFAULT_SERVER", ("dobrix-no-server-" + std::to_string(getpid())).c_str(), 1);
    }
    auto lister = std::make_shared<JackLister>("dbxturned", [](const char*, jack_status_t* status) {
      *status = jack_status_t(JackFailure | JackServerFailed);
      return static_cast<jack_clients::Client*>(nullptr);
    });
    const JackReach reach = lister->use([](jack_client_t*) {});
    EXPECT_EQ(reach.kind, row.kind);
    RtAudioLayer audio("dbxturned", lister);
    const Fallible<std::vector<DevicePtr>> devices = audio.devices();
    if (row.server_there) {
      EXPECT_EQ(reach.reason, "the server turned the client away");
      ASSERT_FALSE(devices);
      EXPECT_EQ(devices.error(), "JACK server \"" + jack_server_name() +
                                     "\" did not answer: the server turned the client away");
      EXPECT_EQ(audio.backend(), std::optional<std::string>("JACK (the server did not answer)"));
    } else {
      EXPECT_EQ(audio.backend(), std::optional<std::string>("ALSA (no JACK server)"));
    }
    setenv("JACK_DEFAULT_SERVER", shared.c_str(), 1);
  }
}

// The lister notices its server going away and joins the next one; MIDI sources are listed, and
// an absent one looked for, without any client of RtMidi's own.
TEST(RtAudioJack, ListerFollowsARestartedServer) {
  OwnServer server;
  ASSERT_TRUE(server.started());
  const std::string tag = std::to_string(getpid());
  auto lister = std::make_shared<JackLister>("dbxlister" + tag);
  RtAudioLayer layer(testing::jack_client_name(), lister);
  const auto names = [&] {
    std::vector<std::string> out;
    if (auto devices = layer.devices()) {
      for (const DevicePtr& d : devices.value()) out.push_back(d->name().value_or(""));
    }
    return out;
  };
  const auto lists_system = [&] {
    const std::vector<std::string> n = names();
    return std::find(n.begin(), n.end(), "system") != n.end();
  };
  ASSERT_TRUE(lists_system());

  ASSERT_TRUE(server.stop());
  EXPECT_TRUE(eventually([&] { return !lists_system(); }));
  ASSERT_TRUE(server.start());
  EXPECT_TRUE(eventually(lists_system));
  EXPECT_EQ(lister->opens(), 2u);

  RtMidiLayer midi(lister);
  JackRegistrations joined("dbxwatch" + tag);
  ASSERT_TRUE(joined.ok());
  EXPECT_EQ(midi.sources(), std::vector<MidiSource>{});
  std::unique_ptr<MidiClient> client = midi.create_client("varne-standalone");
  ASSERT_TRUE(client);
  EXPECT_EQ(client->input_ports(), std::vector<std::optional<std::string>>{});
  client.reset();
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(joined.take(), std::vector<std::string>{});
}

}  // namespace
}  // namespace dobrix::varne_standalone
