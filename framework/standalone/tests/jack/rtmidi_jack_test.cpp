#include <gtest/gtest.h>
#include <jack/jack.h>
#include <jack/midiport.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "framework/standalone/devices.h"
#include "framework/standalone/jack_clients.h"
#include "framework/standalone/jack_lister.h"
#include "framework/standalone/midi.h"
#include "framework/standalone/midi_reconcile.h"
#include "framework/standalone/rtaudio_layer.h"
#include "framework/standalone/rtmidi_layer.h"
#include "framework/standalone/testing/busy_without_throwing.h"
#include "framework/standalone/testing/jack_registrations.h"
#include "framework/standalone/tests/jack/own_jack_server.h"
#include "framework/standalone/verbose.h"

// Against the private JACK server of the jack_server fixture (JACK_DEFAULT_SERVER names it).

namespace dobrix::varne_standalone::midi {
namespace {

using namespace std::chrono_literals;

template <typename F>
bool eventually(F&& f) {
  for (int i = 0; i < 500; ++i) {
    if (f()) return true;
    std::this_thread::sleep_for(10ms);
  }
  return f();
}

// A JACK client with one MIDI output that sends a note-on when asked.
class MidiSender {
 public:
  explicit MidiSender(const std::string& name) {
    client_ = jack_client_open(name.c_str(), JackNoStartServer, nullptr);
    if (!client_) return;
    port_ = jack_port_register(client_, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    jack_set_process_callback(client_, &MidiSender::process, this);
    jack_activate(client_);
    full_name_ = jack_port_name(port_);
  }
  // Closing alone: after its server went away libjack allows nothing else on the client.
  ~MidiSender() {
    if (client_) jack_client_close(client_);
  }

  bool ok() const { return client_ && port_; }
  const std::string& port_name() const { return full_name_; }
  void send_note_on() { pending_.store(true); }

 private:
  static int process(jack_nframes_t frames, void* user) {
    auto* self = static_cast<MidiSender*>(user);
    void* buffer = jack_port_get_buffer(self->port_, frames);
    jack_midi_clear_buffer(buffer);
    if (self->pending_.exchange(false)) {
      const jack_midi_data_t note_on[] = {0x90, 60, 100};
      jack_midi_event_write(buffer, 0, note_on, sizeof note_on);
    }
    return 0;
  }

  jack_client_t* client_ = nullptr;
  jack_port_t* port_ = nullptr;
  std::string full_name_;
  std::atomic<bool> pending_{false};
};

TEST(MidiJack, NamedSourceIsListedAndItsNotesQueued) {
  MidiSender sender("dobrix-midi-sender-" + std::to_string(getpid()));
  ASSERT_TRUE(sender.ok());
  auto layer = std::make_shared<RtMidiLayer>();

  std::ostringstream listing;
  list_midi(*layer, listing, std::cerr);
  EXPECT_NE(listing.str().find("\n  " + sender.port_name() + "\n"), std::string::npos)
      << listing.str();

  auto queue = make_midi_queue();
  cli::Options options;
  options.midi_input = {sender.port_name()};
  MidiInputThread input = MidiInputThread::start(options, 1, queue, layer);
  ASSERT_TRUE(eventually([&] { return input.controller().current_name() == sender.port_name(); }));

  std::optional<MidiEvent> event;
  ASSERT_TRUE(eventually([&] {
    sender.send_note_on();
    std::this_thread::sleep_for(20ms);
    event = queue->pop();
    return event.has_value();
  }));
  EXPECT_EQ(event->body, varne::EventBody(varne::NoteOn{0, 0, 60, 100}));
  EXPECT_EQ(event->port, 0);
}

// libjack ends a closing client's process thread with asynchronous cancellation, even while it
// delivers a message to us: dropping a connection must let a running delivery finish.
TEST(MidiJack, DroppingAConnectionLetsARunningDeliveryFinish) {
  MidiSender sender("dobrix-midi-sender-" + std::to_string(getpid()));
  ASSERT_TRUE(sender.ok());
  RtMidiLayer layer;
  std::unique_ptr<MidiClient> client =
      layer.create_client("dobrix-midi-drop-" + std::to_string(getpid()));
  ASSERT_TRUE(client);
  const std::vector<std::optional<std::string>> ports = client->input_ports();
  const auto at = std::find(ports.begin(), ports.end(), sender.port_name());
  ASSERT_NE(at, ports.end());

  std::atomic<bool> inside{false};
  std::atomic<int> finished{0};
  std::atomic<int> steps{0};
  std::unique_ptr<MidiConnection> connection =
      client->connect(std::size_t(at - ports.begin()), "in", [&](std::span<const std::uint8_t>) {
        inside.store(true);
        varne_standalone::testing::busy_without_throwing([&] { steps.fetch_add(1); }, 500ms);
        finished.fetch_add(1);
      });
  ASSERT_TRUE(connection);
  ASSERT_TRUE(eventually([&] {
    sender.send_note_on();
    std::this_thread::sleep_for(20ms);
    return inside.load();
  }));
  connection.reset();
  EXPECT_GE(finished.load(), 1) << "the delivery was cut off";
}

// A lister whose first opening does not answer until released (or for five seconds); later
// openings fail at once as a server that does not answer.
class StalledLister {
 public:
  explicit StalledLister(const std::string& name)
      : lister_(std::make_shared<JackLister>(name, [this](const char*, jack_status_t* status) {
          std::unique_lock lock(mutex_);
          if (!entered_) {
            entered_ = true;
            changed_.notify_all();
            changed_.wait_for(lock, 5s, [&] { return released_; });
          }
          *status = jack_status_t(JackFailure | JackServerError);
          return static_cast<jack_clients::Client*>(nullptr);
        })) {}
  ~StalledLister() {
    release();
    if (first_.joinable()) first_.join();
  }

  // Starts the stalled look on a thread of its own and waits until it is inside the opening.
  void stall() {
    first_ = std::thread([this] { lister_->use([](jack_client_t*) {}); });
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return entered_; });
  }
  void release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }
  const std::shared_ptr<JackLister>& lister() const { return lister_; }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool entered_ = false;
  bool released_ = false;
  std::shared_ptr<JackLister> lister_;
  std::thread first_;
};

// What "at once" allows a look on a busy machine: well short of the seconds that a look standing
// behind the opening or the stuck call would take.
constexpr std::chrono::milliseconds kAtOnce{500};

template <typename F>
std::chrono::milliseconds time_of(F&& f) {
  const auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                               start);
}

// While one look opens the lister's client (a server that does not answer yet), every other look
// answers at once that the server did not answer: no look stands behind the opening's retries,
// and none takes the silence for "no server".
TEST(MidiJack, LooksDoNotWaitBehindAnOpeningLister) {
  const std::string tag = std::to_string(getpid());
  MidiSender sender("dobrix-midi-sender-" + tag);
  ASSERT_TRUE(sender.ok());
  StalledLister stalled("dbxstalled" + tag);
  stalled.stall();

  JackReach reach;
  EXPECT_LT(time_of([&] { reach = stalled.lister()->use([](jack_client_t*) {}); }), kAtOnce);
  EXPECT_EQ(reach.kind, JackReach::Kind::NoAnswer);

  // The audio look fails rather than falling back to ALSA.
  RtAudioLayer audio("dbxaudio" + tag, stalled.lister());
  Fallible<std::vector<DevicePtr>> devices = Fallible<std::vector<DevicePtr>>::failure("");
  EXPECT_LT(time_of([&] { devices = audio.devices(); }), kAtOnce);
  EXPECT_FALSE(devices);
  EXPECT_EQ(audio.backend(), std::optional<std::string>("JACK (the server did not answer)"));

  // A MIDI pass that meets the busy lister keeps its live connection and its entry.
  for (const DeviceTarget& target :
       {DeviceTarget::all(), DeviceTarget::named(sender.port_name())}) {
    SCOPED_TRACE(target.kind == DeviceTarget::Kind::All ? "every source" : "a named source");
    RtMidiLayer answering(std::make_shared<JackLister>("dbxlister" + tag));
    RtMidiLayer busy(stalled.lister());
    CurrentDevices current{std::vector<std::optional<std::string>>(1)};
    auto queue = make_midi_queue();
    auto channel = std::make_shared<ChannelCell>(kOmniFilter);
    std::ostringstream err;
    Slot slot;
    slot.target = target;
    reconcile(slot, ReconcileContext{answering, current, queue, channel, err});
    ASSERT_EQ(slot.connections.size(), 1u);
    const MidiConnection* live = slot.connections.front().second.get();
    const std::optional<std::string> entry = (*current.lock())[0];

    EXPECT_LT(time_of([&] {
                reconcile(slot, ReconcileContext{busy, current, queue, channel, err});
              }),
              kAtOnce);
    ASSERT_EQ(slot.connections.size(), 1u);
    EXPECT_EQ(slot.connections.front().second.get(), live);
    EXPECT_EQ((*current.lock())[0], entry);
    EXPECT_EQ(err.str().find("disconnected"), std::string::npos) << err.str();
    EXPECT_TRUE(eventually([&] {
      sender.send_note_on();
      std::this_thread::sleep_for(20ms);
      return queue->pop().has_value();
    }));
  }
}

// A stuck server (stopped, not gone) holds every libjack open and close of a client on it until
// it goes on; the book's own bookkeeping and a look at the ports never wait behind such a call.
TEST(MidiJack, LooksDoNotWaitBehindACallToAStuckServer) {
  varne_standalone::testing::OwnServer server;
  ASSERT_TRUE(server.started());
  const std::string tag = std::to_string(getpid());
  JackLister lister("dbxlooker" + tag);
  ASSERT_TRUE(lister.use([](jack_client_t*) {}).connected());
  jack_clients::Client* kept = jack_clients::open("dbxkept" + tag, nullptr);
  jack_clients::Client* closed = jack_clients::open("dbxclosed" + tag, nullptr);
  ASSERT_TRUE(kept && closed);
  jack_clients::Client* opened = nullptr;
  struct Row {
    const char* name;
    std::function<void()> blocking;
  };
  const Row rows[] = {
      {"an open", [&] { opened = jack_clients::open("dbxopened" + tag, nullptr); }},
      {"a close", [&] { jack_clients::close(closed); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_TRUE(server.pause());
    std::thread blocked(row.blocking);
    std::this_thread::sleep_for(300ms);  // inside libjack by now, waiting for the server
    // Lets the server go on in any case, so that a look that does wait ends.
    std::thread resumer([&] {
      std::this_thread::sleep_for(2s);
      server.resume();
    });
    bool gone = true;
    EXPECT_LT(time_of([&] { gone = jack_clients::gone(kept); }), kAtOnce);
    EXPECT_FALSE(gone);
    JackReach reach;
    EXPECT_LT(time_of([&] { reach = lister.use([](jack_client_t*) {}); }), kAtOnce);
    EXPECT_TRUE(reach.connected());
    resumer.join();
    blocked.join();
  }
  jack_clients::close(opened);
  jack_clients::close(kept);
}

// One MIDI port's passes over the program's MIDI layer on a server of the test's own, listing
// through a lister of their own: what the server loss and restart tests drive.
struct PassesOnOwnServer {
  varne_standalone::testing::OwnServer server;
  std::string tag = std::to_string(getpid());
  std::shared_ptr<JackLister> lister = std::make_shared<JackLister>("dbxlister" + tag);
  RtMidiLayer layer{lister};
  CurrentDevices current{std::vector<std::optional<std::string>>(1)};
  std::shared_ptr<MidiQueue> queue = make_midi_queue();
  std::ostringstream err;
  ReconcileContext context{layer, current, queue, std::make_shared<ChannelCell>(kOmniFilter), err};
  Slot slot;

  // Passes a tenth of a second apart, as many as it takes, for at most thirty seconds.
  template <typename F>
  bool passes_until(F done) {
    for (int i = 0; i < 300; ++i) {
      reconcile(slot, context);
      if (done()) return true;
      std::this_thread::sleep_for(100ms);
    }
    return false;
  }
};

// A client that registers and unregisters MIDI ports of both directions on a thread of its own,
// as long as it lives.
class PortChurn {
 public:
  explicit PortChurn(const std::string& name) {
    client_ = jack_client_open(name.c_str(), JackNoStartServer, nullptr);
    if (!client_ || jack_activate(client_) != 0) return;
    thread_ = std::thread([this] {
      for (unsigned turn = 0; !stop_.load(); ++turn) {
        const bool input = turn % 2 == 0;
        jack_port_t* port =
            jack_port_register(client_, input ? "churn-in" : "churn-out", JACK_DEFAULT_MIDI_TYPE,
                               input ? JackPortIsInput : JackPortIsOutput, 0);
        if (port) registered_.fetch_add(1);
        std::this_thread::sleep_for(15ms);
        if (port) jack_port_unregister(client_, port);
        std::this_thread::sleep_for(5ms);
      }
    });
  }
  ~PortChurn() {
    stop_.store(true);
    if (thread_.joinable()) thread_.join();
    if (client_) jack_client_close(client_);
  }
  PortChurn(const PortChurn&) = delete;
  PortChurn& operator=(const PortChurn&) = delete;

  bool ok() const { return thread_.joinable(); }
  int registered() const { return registered_.load(); }

 private:
  jack_client_t* client_ = nullptr;
  std::atomic<bool> stop_{false};
  std::atomic<int> registered_{0};
  std::thread thread_;
};

// With every source chosen, sources come and go one after another while another client registers
// and unregisters MIDI ports. The program registers its input port once and connects each source
// to it: a port of its own registered as a source's port is released could take that port's
// record, and libjack would follow the stale connection to it. Each source is still connected
// while it lives, its notes arrive, and the connect and disconnect lines are printed.
TEST(MidiJack, SourcesComeAndGoOnOneInputPort) {
  cli::set_verbose(true);
  PassesOnOwnServer bench;
  auto& [server, tag, lister, layer, current, queue, err, context, slot] = bench;
  ASSERT_TRUE(server.started());
  varne_standalone::testing::JackRegistrations registered("dbxwatch" + tag);
  ASSERT_TRUE(registered.ok());
  PortChurn churn("dbxchurn" + tag);
  ASSERT_TRUE(churn.ok());
  slot.target = DeviceTarget::all();
  const auto passes_until = [&](auto done) { return bench.passes_until(done); };
  for (int i = 0; i < 10; ++i) {
    SCOPED_TRACE("source " + std::to_string(i));
    auto sender = std::make_unique<MidiSender>("dbxsource" + std::to_string(i) + "-" + tag);
    ASSERT_TRUE(sender->ok());
    const std::string port = sender->port_name();
    const auto connected = [&] {
      return std::any_of(slot.connections.begin(), slot.connections.end(),
                         [&](const auto& pair) { return pair.first == port; });
    };
    ASSERT_TRUE(passes_until(connected));
    ASSERT_TRUE(passes_until([&] {
      while (queue->pop()) {
      }
      sender->send_note_on();
      std::this_thread::sleep_for(20ms);
      const std::optional<MidiEvent> event = queue->pop();
      return event && event->body == varne::EventBody(varne::NoteOn{0, 0, 60, 100});
    }));
    sender.reset();
    ASSERT_TRUE(passes_until([&] { return !connected(); }));
    EXPECT_NE(err.str().find("MIDI input (port 0): " + port + "\n"), std::string::npos)
        << err.str();
    EXPECT_NE(err.str().find("MIDI input (port 0): disconnected from " + port + "\n"),
              std::string::npos)
        << err.str();
  }
  EXPECT_GT(churn.registered(), 10);
  std::vector<std::string> ours;
  for (std::string& name : registered.take_ports()) {
    if (name.ends_with(":varne-standalone-in")) ours.push_back(std::move(name));
  }
  EXPECT_EQ(ours.size(), 1u) << ::testing::PrintToString(ours);
  slot.connections.clear();
  cli::set_verbose(false);
}

// The MIDI thread's passes go on while the server goes away under a connected source, whether it
// shuts down or crashes: the connection is dropped without touching the dead client (libjack
// then allows only closing it), the loss is reported, and a new server's source is taken up.
TEST(MidiJack, ConnectionsOutliveTheirServer) {
  struct Row {
    bool crash;  // SIGKILL, else SIGTERM
    bool named;
  };
  const Row rows[] = {{false, false}, {false, true}, {true, false}, {true, true}};
  cli::set_verbose(true);
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.crash ? "KILL" : "TERM") +
                 (row.named ? ", a named source" : ", every source"));
    PassesOnOwnServer bench;
    auto& [server, tag, lister, layer, current, queue, err, context, slot] = bench;
    ASSERT_TRUE(server.started());
    const std::string source = "dbxseq" + tag;
    auto sender = std::make_unique<MidiSender>(source);
    ASSERT_TRUE(sender->ok());
    // The program keeps its audio stream through a loss and a new server (until another device
    // is chosen): a lost client that stays open.
    RtAudioLayer audio("dbxaudio" + tag, lister);
    const DevicePtr system = find_device(audio, "system", Direction::Output);
    ASSERT_TRUE(system);
    auto stream = system->build_output_stream(
        StreamConfig{std::nullopt, 48000, 2},
        [](float* data, std::size_t n) { std::fill_n(data, n, 0.0f); }, nullptr);
    ASSERT_TRUE(stream) << stream.error();
    ASSERT_EQ(stream.value()->start(), std::nullopt);
    slot.target = row.named ? DeviceTarget::named(source) : DeviceTarget::all();
    const std::string port = sender->port_name();
    const auto passes_until = [&](auto done) { return bench.passes_until(done); };
    const auto connected = [&] {
      return slot.connections.size() == 1 && slot.connections.front().first == port;
    };
    const auto delivers = [&] {
      sender->send_note_on();
      std::this_thread::sleep_for(20ms);
      return queue->pop().has_value();
    };
    ASSERT_TRUE(passes_until(connected));
    ASSERT_TRUE(passes_until(delivers));

    ASSERT_TRUE(row.crash ? server.kill() : server.stop());
    // Closed before the passes open a client: libjack's next open frees every client left over
    // from the lost server, and the sender is none of the program's.
    sender.reset();
    const auto lost_at = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - lost_at < 3s) {
      reconcile(slot, context);
      std::this_thread::sleep_for(100ms);
    }
    EXPECT_TRUE(slot.connections.empty());
    EXPECT_NE(err.str().find("MIDI input (port 0): disconnected from " + port + "\n"),
              std::string::npos)
        << err.str();

    ASSERT_TRUE(server.start());
    sender = std::make_unique<MidiSender>(source);
    ASSERT_TRUE(sender->ok());
    ASSERT_EQ(sender->port_name(), port);
    EXPECT_TRUE(passes_until(connected));
    EXPECT_TRUE(passes_until(delivers));

    // A connection dropped on the new server lets its source go: the one port of ours stays, and
    // no port is connected to it.
    const auto our_ports = [&] {
      std::vector<std::string> ours;
      lister->use([&](jack_client_t* client) {
        for (std::string& name :
             jack_port_names(client, nullptr, JACK_DEFAULT_MIDI_TYPE, JackPortIsInput)) {
          if (name.ends_with(":varne-standalone-in")) ours.push_back(std::move(name));
        }
      });
      return ours;
    };
    const std::vector<std::string> ours = our_ports();
    ASSERT_EQ(ours.size(), 1u) << ::testing::PrintToString(ours);
    const auto connected_to_ours = [&] {
      std::vector<std::string> names;
      lister->use([&](jack_client_t* client) {
        const char** ports =
            jack_port_get_all_connections(client, jack_port_by_name(client, ours[0].c_str()));
        for (const char** p = ports; p && *p; ++p) names.emplace_back(*p);
        jack_free(ports);
      });
      return names;
    };
    EXPECT_EQ(connected_to_ours(), std::vector<std::string>{port});
    slot.connections.clear();
    EXPECT_TRUE(eventually([&] { return connected_to_ours().empty(); }))
        << ::testing::PrintToString(connected_to_ours());
    EXPECT_EQ(our_ports(), ours);
  }
  cli::set_verbose(false);
}

// The program's two clients keep their names whichever opens first, also when MIDI comes back on a
// restarted server before the output is picked again: connections saved by name (a patchbay, a
// session manager) find them again.
TEST(MidiJack, TheTwoClientsKeepTheirNamesThroughARestart) {
  PassesOnOwnServer bench;
  auto& [server, tag, lister, layer, current, queue, err, context, slot] = bench;
  ASSERT_TRUE(server.started());
  const std::string source = "dbxseq" + tag;
  auto sender = std::make_unique<MidiSender>(source);
  ASSERT_TRUE(sender->ok());
  slot.target = DeviceTarget::all();
  RtAudioLayer audio(RtAudioLayer::kClientName, lister);
  const auto open_output = [&]() -> std::unique_ptr<AudioStream> {
    const DevicePtr system = find_device(audio, "system", Direction::Output);
    if (!system) return nullptr;
    auto stream = system->build_output_stream(
        StreamConfig{std::nullopt, 48000, 2},
        [](float* data, std::size_t n) { std::fill_n(data, n, 0.0f); }, nullptr);
    if (!stream || stream.value()->start()) return nullptr;
    return std::move(stream.value());
  };
  const auto midi_connected = [&] { return slot.connections.size() == 1; };
  // Every port of ours, whatever its type and direction.
  const auto our_ports = [&] {
    std::vector<std::string> ours;
    lister->use([&](jack_client_t* client) {
      for (std::string& name : jack_port_names(client, nullptr, nullptr, 0)) {
        if (name.starts_with("varne-standalone")) ours.push_back(std::move(name));
      }
    });
    std::sort(ours.begin(), ours.end());
    return ours;
  };
  const std::vector<std::string> expected{"varne-standalone-audio:outport 0",
                                          "varne-standalone-audio:outport 1",
                                          "varne-standalone:varne-standalone-in"};

  // At start the output opens first.
  std::unique_ptr<AudioStream> stream = open_output();
  ASSERT_TRUE(stream);
  ASSERT_TRUE(bench.passes_until(midi_connected));
  EXPECT_EQ(our_ports(), expected);

  // The lost output stays open (silent) until it is picked again, after MIDI came back.
  ASSERT_TRUE(server.stop());
  sender.reset();
  ASSERT_TRUE(bench.passes_until([&] { return slot.connections.empty(); }));
  ASSERT_TRUE(server.start());
  sender = std::make_unique<MidiSender>(source);
  ASSERT_TRUE(sender->ok());
  ASSERT_TRUE(bench.passes_until(midi_connected));
  stream.reset();
  stream = open_output();
  ASSERT_TRUE(stream);
  EXPECT_EQ(our_ports(), expected);
  slot.connections.clear();
}

// A MIDI source in a process of its own (jack_midiseq, playing a note every tenth of a second), so
// that its client is none of this process's libjack clients.
class SequencerProcess {
 public:
  explicit SequencerProcess(const std::string& name) : port_(name + ":out") {
    pid_ = fork();
    if (pid_ == 0) {
      execlp("jack_midiseq", "jack_midiseq", name.c_str(), "4800", "0", "60", "2400", nullptr);
      _exit(127);
    }
  }
  ~SequencerProcess() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  SequencerProcess(const SequencerProcess&) = delete;
  SequencerProcess& operator=(const SequencerProcess&) = delete;

  const std::string& port_name() const { return port_; }

  // Ends it as a user would (SIGTERM, which closes its client) and waits for it.
  void end() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  std::string port_;
  pid_t pid_ = -1;
};

// Whether the port named `port` is listed on the server, as a watcher of the test's own sees it.
bool listed_on_server(JackLister& watcher, const std::string& port) {
  bool listed = false;
  watcher.use([&](jack_client_t* client) {
    listed =
        !jack_port_names(client, port.c_str(), JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput).empty();
  });
  return listed;
}

// The server and a source of the same name come back before the next pass looks: the pass finds
// the same name listed, but its connection's client died with the old server. The connection
// counts as absent, is reported lost and is made again on the new server; so it is when the user
// picks the source again after the loss.
TEST(MidiJack, ConnectionsComeBackAfterAQuickRestart) {
  struct Row {
    bool named;
    bool picked_again;  // the port's target is set again before the first pass after the restart
  };
  const Row rows[] = {{false, false}, {true, false}, {true, true}};
  cli::set_verbose(true);
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.named ? "a named source" : "every source") +
                 (row.picked_again ? ", picked again" : ""));
    PassesOnOwnServer bench;
    auto& [server, tag, lister, layer, current, queue, err, context, slot] = bench;
    ASSERT_TRUE(server.started());
    const std::string source = "dbxquickseq" + tag;
    auto sequencer = std::make_unique<SequencerProcess>(source);
    const std::string port = sequencer->port_name();
    const DeviceTarget target = row.named ? DeviceTarget::named(source) : DeviceTarget::all();
    slot.target = target;
    // Passes a tenth of a second apart until `done`, for at most `limit`.
    const auto passes_until = [&](auto done, std::chrono::milliseconds limit) {
      const auto start = std::chrono::steady_clock::now();
      while (std::chrono::steady_clock::now() - start < limit) {
        reconcile(slot, context);
        if (done()) return true;
        std::this_thread::sleep_for(100ms);
      }
      return false;
    };
    const auto delivers = [&] {
      while (queue->pop()) {
      }
      std::this_thread::sleep_for(300ms);
      return queue->pop().has_value();
    };
    const auto connected = [&] {
      return slot.connections.size() == 1 && slot.connections.front().first == port;
    };
    ASSERT_TRUE(passes_until([&] { return connected() && delivers(); }, 10s));

    // No pass runs from the crash until the new server and source are up.
    sequencer.reset();
    ASSERT_TRUE(server.kill());
    ASSERT_TRUE(server.start());
    sequencer = std::make_unique<SequencerProcess>(source);
    JackLister watcher("dbxwatcher" + tag);
    ASSERT_TRUE(eventually([&] { return listed_on_server(watcher, port); }));
    err.str("");

    if (row.picked_again) slot.target = target;
    EXPECT_TRUE(passes_until([&] { return connected() && delivers(); }, 3s));
    EXPECT_NE(err.str().find("MIDI input (port 0): disconnected from " + port + "\n"),
              std::string::npos)
        << err.str();
    EXPECT_NE(err.str().find("MIDI input (port 0): " + port + "\n"), std::string::npos)
        << err.str();
    if (row.named) {
      EXPECT_EQ((*current.lock())[0], port);
    }
    slot.connections.clear();
  }
  cli::set_verbose(false);
}

// A source ended 0.3 s after it was connected and started again at once under its name, with no
// pass in between: the pass finds the name listed as before, but the old port's connection went
// with it. The connection counts as gone, and the new port is connected within 2 s, with the
// lines said and its notes delivered.
TEST(MidiJack, ASourceBackUnderItsNameIsConnectedAgain) {
  cli::set_verbose(true);
  PassesOnOwnServer bench;
  auto& [server, tag, lister, layer, current, queue, err, context, slot] = bench;
  ASSERT_TRUE(server.started());
  JackLister watcher("dbxwatcher" + tag);
  const std::string source = "dbxbackseq" + tag;
  auto sequencer = std::make_unique<SequencerProcess>(source);
  const std::string port = sequencer->port_name();
  slot.target = DeviceTarget::all();
  const auto said = [&](const std::string& line) {
    return err.str().find("MIDI input (port 0): " + line + "\n") != std::string::npos;
  };
  const auto delivers = [&] {
    while (queue->pop()) {
    }
    std::this_thread::sleep_for(300ms);
    return queue->pop().has_value();
  };
  ASSERT_TRUE(bench.passes_until([&] { return said(port); }));
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::this_thread::sleep_for(300ms);
    sequencer->end();
    sequencer = std::make_unique<SequencerProcess>(source);
    ASSERT_TRUE(eventually([&] { return listed_on_server(watcher, port); }));
    err.str("");
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(bench.passes_until([&] { return said(port); })) << err.str();
    // Within a few passes, with room for a busy machine.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    EXPECT_TRUE(said("disconnected from " + port)) << err.str();
    EXPECT_EQ(slot.connections.size(), 1u);
    EXPECT_TRUE(bench.passes_until(delivers));
  }
  slot.connections.clear();
  cli::set_verbose(false);
}

}  // namespace
}  // namespace dobrix::varne_standalone::midi
