#include <gtest/gtest.h>
#include <jack/jack.h>
#include <jack/midiport.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "framework/standalone/midi.h"
#include "framework/standalone/rtmidi_layer.h"
#include "framework/standalone/testing/busy_without_throwing.h"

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
  ~MidiSender() {
    if (!client_) return;
    jack_deactivate(client_);
    jack_client_close(client_);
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
  list_midi(*layer, listing);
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

}  // namespace
}  // namespace dobrix::varne_standalone::midi
