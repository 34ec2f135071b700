#include "framework/standalone/rtmidi_layer.h"

#include <RtMidi.h>
#include <alsa/asoundlib.h>
#include <jack/jack.h>
#include <jack/midiport.h>

#include <atomic>
#include <mutex>
#include <utility>

#include "framework/standalone/quiet_system_libraries.h"

namespace dobrix::varne_standalone {

namespace {

// RtMidi prints warnings while it constructs, before an error callback can be set, and libjack
// and alsa-lib talk on stderr about a missing server or sequencer. So each backend is probed
// quietly first, and RtMidi objects are made only for backends that answered.
bool alsa_sequencer_answers() {
  snd_seq_t* seq = nullptr;
  if (snd_seq_open(&seq, "default", SND_SEQ_OPEN_DUPLEX, 0) < 0) return false;
  snd_seq_close(seq);
  return true;
}

// The JACK MIDI sources, as RtMidi's JACK input lists them: every MIDI port that gives data, in
// the server's order. None when no server answers; `reach` tells how.
std::vector<std::string> jack_midi_sources(JackLister& lister, JackReach& reach) {
  std::vector<std::string> names;
  reach = lister.use([&](jack_client_t* client) {
    names = jack_port_names(client, nullptr, JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput);
  });
  return names;
}

std::vector<RtMidi::Api> answering_backends(JackLister& lister) {
  silence_system_libraries();
  std::vector<RtMidi::Api> apis;
  if (alsa_sequencer_answers()) apis.push_back(RtMidi::LINUX_ALSA);
  if (lister.use([](jack_client_t*) {}).connected()) apis.push_back(RtMidi::UNIX_JACK);
  return apis;
}

// Errors after construction reach this callback instead of stderr or an exception; the flag
// tells the caller that the last operation failed.
extern "C" void note_error(RtMidiError::Type type, const std::string&, void* user) {
  if (type == RtMidiError::WARNING || type == RtMidiError::DEBUG_WARNING) return;
  static_cast<std::atomic<bool>*>(user)->store(true, std::memory_order_relaxed);
}

// One RtMidiIn with its error flag, which must stay at one address while the object lives.
struct Input {
  std::unique_ptr<RtMidiIn> in;
  std::unique_ptr<std::atomic<bool>> failed = std::make_unique<std::atomic<bool>>(false);
};

std::optional<Input> make_input(RtMidi::Api api, const std::string& client_name) {
  Input input;
  try {
    input.in = std::make_unique<RtMidiIn>(api, client_name);
  } catch (const RtMidiError&) {
    return std::nullopt;
  }
  input.in->setErrorCallback(&note_error, input.failed.get());
  return input;
}

class RtConnection : public MidiConnection {
 public:
  RtConnection(Input input, MidiBytesCallback callback)
      : input_(std::move(input)), callback_(std::move(callback)) {}
  ~RtConnection() override {
    input_.in->cancelCallback();
    input_.in->closePort();
    // Closing the client waits for a delivery under way, which still calls the callback: before
    // the callback goes.
    input_.in.reset();
  }

  bool open(unsigned port, const std::string& in_port) {
    input_.in->setCallback(&RtConnection::deliver, this);  // before the port opens
    input_.in->openPort(port, in_port);
    return !input_.failed->load(std::memory_order_relaxed) && input_.in->isPortOpen();
  }

 private:
  static void deliver(double, std::vector<unsigned char>* message, void* user) {
    if (!message) return;
    static_cast<RtConnection*>(user)->callback_(
        std::span<const std::uint8_t>(message->data(), message->size()));
  }

  Input input_;
  MidiBytesCallback callback_;
};

class RtClient : public MidiClient {
 public:
  RtClient(std::string name, std::vector<RtMidi::Api> apis, std::shared_ptr<JackLister> lister,
           std::shared_ptr<JackMidiInput> jack_input)
      : name_(std::move(name)), lister_(std::move(lister)), jack_input_(std::move(jack_input)) {
    for (RtMidi::Api api : apis) {
      // JACK sources are received on the layer's one JACK client.
      if (api == RtMidi::UNIX_JACK) {
        backends_.push_back({api, Input{}});
        backends_.back().lister.in.reset();
      } else if (std::optional<Input> input = make_input(api, name_)) {
        backends_.push_back({api, std::move(*input)});
      }
    }
  }

  std::vector<std::optional<std::string>> input_ports() override {
    ports_.clear();
    std::vector<std::optional<std::string>> names;
    for (std::size_t b = 0; b < backends_.size(); ++b) {
      Backend& backend = backends_[b];
      std::vector<std::string> listed;
      if (backend.api == RtMidi::UNIX_JACK) {
        JackReach reach;
        listed = jack_midi_sources(*lister_, reach);
      } else if (backend.lister.in) {
        const unsigned count = backend.lister.in->getPortCount();
        for (unsigned i = 0; i < count; ++i) listed.push_back(backend.lister.in->getPortName(i));
      }
      for (unsigned i = 0; i < listed.size(); ++i) {
        ports_.push_back({b, i, listed[i]});
        names.push_back(listed[i].empty() ? std::nullopt : std::optional<std::string>(listed[i]));
      }
    }
    return names;
  }

  std::unique_ptr<MidiConnection> connect(std::size_t index, std::string_view in_port,
                                          MidiBytesCallback callback) override {
    if (index >= ports_.size()) return nullptr;
    const Port& port = ports_[index];
    Backend& backend = backends_[port.backend];
    // JACK sources go to the layer's client, which a server going away cannot crash.
    // Connecting by name reaches only the port listed, whatever changed since.
    if (backend.api == RtMidi::UNIX_JACK) {
      return jack_input_->connect(name_, port.name, std::string(in_port), std::move(callback));
    }
    // The lister becomes the connection's input, so that each connection has its own client.
    std::optional<Input> input;
    if (backend.lister.in) {
      input = std::move(backend.lister);
      backend.lister = Input{};
      backend.lister.in.reset();
    } else {
      input = make_input(backend.api, name_);
    }
    if (!input) return nullptr;
    // The sources may have changed since the listing: connect only to the port listed.
    if (input->in->getPortCount() <= port.index ||
        input->in->getPortName(port.index) != port.name) {
      return nullptr;
    }
    auto connection = std::make_unique<RtConnection>(std::move(*input), std::move(callback));
    if (!connection->open(port.index, std::string(in_port))) return nullptr;
    return connection;
  }

 private:
  struct Backend {
    RtMidi::Api api;
    Input lister;  // none for JACK, whose ports the lister client lists
  };
  struct Port {
    std::size_t backend;
    unsigned index;
    std::string name;
  };

  std::string name_;
  std::shared_ptr<JackLister> lister_;
  std::shared_ptr<JackMidiInput> jack_input_;
  std::vector<Backend> backends_;
  std::vector<Port> ports_;
};

}  // namespace

RtMidiLayer::RtMidiLayer(std::shared_ptr<JackLister> lister)
    : lister_(lister ? std::move(lister)
                     : std::shared_ptr<JackLister>(&jack_lister(), [](JackLister*) {})) {}

std::vector<MidiSource> RtMidiLayer::sources() {
  bool answered = true;
  return list(answered);
}

std::optional<std::vector<MidiSource>> RtMidiLayer::try_sources() {
  bool answered = true;
  std::vector<MidiSource> out = list(answered);
  if (!answered) return std::nullopt;
  return out;
}

std::vector<MidiSource> RtMidiLayer::list(bool& answered) {
  silence_system_libraries();
  std::vector<MidiSource> out;
  if (alsa_sequencer_answers()) {
    if (std::optional<Input> input = make_input(RtMidi::LINUX_ALSA, "varne-standalone")) {
      const unsigned count = input->in->getPortCount();
      for (unsigned i = 0; i < count; ++i) out.push_back({input->in->getPortName(i), true});
    }
  }
  JackReach reach;
  for (std::string& name : jack_midi_sources(*lister_, reach))
    out.push_back({std::move(name), true});
  // A look the program's end cut short tells nothing of the sources either, but no server failed.
  const bool no_answer = reach.kind == JackReach::Kind::NoAnswer;
  answered = !no_answer && reach.kind != JackReach::Kind::Ending;
  std::lock_guard lock(problem_mutex_);
  problem_ = no_answer ? std::optional<std::string>(reach.no_answer_text()) : std::nullopt;
  return out;
}

std::optional<std::string> RtMidiLayer::unreachable() const {
  std::lock_guard lock(problem_mutex_);
  return problem_;
}

std::unique_ptr<MidiClient> RtMidiLayer::create_client(std::string_view name) {
  std::vector<RtMidi::Api> apis = answering_backends(*lister_);
  if (apis.empty()) return nullptr;
  return std::make_unique<RtClient>(std::string(name), std::move(apis), lister_, jack_input_);
}

}  // namespace dobrix::varne_standalone
