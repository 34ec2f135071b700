#include "framework/standalone/jack_midi_input.h"

#include <jack/jack.h>
#include <jack/midiport.h>

#include <atomic>
#include <cstdint>
#include <span>
#include <utility>

#include "framework/standalone/jack_clients.h"
#include "framework/standalone/uncancelled.h"

namespace dobrix::varne_standalone {

namespace {

class JackMidiInput : public MidiConnection {
 public:
  explicit JackMidiInput(MidiBytesCallback callback) : callback_(std::move(callback)) {}

  // Closing deactivates the client, and removes its port while the server lives; no delivery
  // runs once it returns. Nothing else is called on the client: after a loss libjack allows only
  // this (unregistering a port of a dead server's client crashes).
  ~JackMidiInput() override { jack_clients::close(booked_); }

  JackMidiInput(const JackMidiInput&) = delete;
  JackMidiInput& operator=(const JackMidiInput&) = delete;

  bool lost() const override { return jack_clients::gone(booked_); }

  bool open(const std::string& client_name, const std::string& source, const std::string& in_port) {
    booked_ = jack_clients::open(client_name, nullptr, &JackMidiInput::on_shutdown, this);
    client_ = jack_clients::jack(booked_);
    if (!client_) return false;
    port_ =
        jack_port_register(client_, in_port.c_str(), JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
    if (!port_) return false;
    jack_set_process_callback(client_, &JackMidiInput::on_process, this);
    if (jack_activate(client_) != 0) return false;
    return jack_connect(client_, source.c_str(), jack_port_name(port_)) == 0;
  }

 private:
  static int on_process(jack_nframes_t frames, void* user) {
    auto* self = static_cast<JackMidiInput*>(user);
    // Closing the client cancels this thread, even in the middle of a delivery.
    uncancelled([&] { self->process(frames); });
    return 0;
  }

  void process(jack_nframes_t frames) {
    if (lost_.load(std::memory_order_relaxed)) return;
    void* buffer = jack_port_get_buffer(port_, frames);
    const std::uint32_t count = jack_midi_get_event_count(buffer);
    for (std::uint32_t i = 0; i < count; ++i) {
      jack_midi_event_t event;
      if (jack_midi_event_get(&event, buffer, i) != 0 || event.size == 0) continue;
      deliver(std::span<const std::uint8_t>(event.buffer, event.size));
    }
  }

  // What RtMidi's input passed on by default: a system exclusive message, however many events it
  // spans, and timing clock, time code and active sensing messages are left out.
  void deliver(std::span<const std::uint8_t> bytes) {
    const std::uint8_t status = bytes.front();
    if (status == 0xF0) {
      in_sysex_ = bytes.back() != 0xF7;
      return;
    }
    if (status == 0xF1 || status == 0xF8 || status == 0xFE) return;
    if (in_sysex_) {
      in_sysex_ = bytes.back() != 0xF7;
      return;
    }
    callback_(bytes);
  }

  // On a libjack thread: only mark the loss; the connection's owner closes the client.
  static void on_shutdown(jack_status_t, const char*, void* user) {
    static_cast<JackMidiInput*>(user)->lost_.store(true, std::memory_order_relaxed);
  }

  MidiBytesCallback callback_;
  jack_clients::Client* booked_ = nullptr;
  jack_client_t* client_ = nullptr;  // booked_'s
  jack_port_t* port_ = nullptr;
  bool in_sysex_ = false;  // process thread only
  std::atomic<bool> lost_{false};
};

}  // namespace

std::unique_ptr<MidiConnection> connect_jack_midi(const std::string& client_name,
                                                  const std::string& source,
                                                  const std::string& in_port,
                                                  MidiBytesCallback callback) {
  auto input = std::make_unique<JackMidiInput>(std::move(callback));
  if (!input->open(client_name, source, in_port)) return nullptr;
  return input;
}

}  // namespace dobrix::varne_standalone
