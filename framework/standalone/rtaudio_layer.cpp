#include "framework/standalone/rtaudio_layer.h"

#include <RtAudio.h>
#include <jack/jack.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "framework/standalone/error_relay.h"
#include "framework/standalone/jack_clients.h"
#include "framework/standalone/jack_lister.h"
#include "framework/standalone/quiet_system_libraries.h"
#include "framework/standalone/uncancelled.h"

namespace dobrix::varne_standalone {

namespace {

std::unique_ptr<RtAudio> open_rtaudio(RtAudio::Api api) {
  auto rt = std::make_unique<RtAudio>(api);
  rt->showWarnings(false);
  return rt;
}

// The devices of one look: JACK when a server answers and has audio ports, else ALSA. JACK ports
// are listed through the program's one lister client, never through RtAudio's JACK back end,
// which opens and closes a client for every query (and every client costs the server a round of
// graph notifications to every program on it). The JACK devices are those RtAudio would give,
// but one per client: RtAudio makes one per run of a client's ports, and PipeWire lists a
// client's outputs apart from its inputs, so that an effect showed twice. They come in the order
// of the clients' first ports, named after the client; the device's channels are its client's
// ports that take (output) or give (input) audio (found by the exact client name, where RtAudio
// used it as a pattern); the only rate is the server's. Our JACK streams find their device by
// name, so these indices need not match RtAudio's. The default output is the first device with
// physical playback ports (jackd's "system", PipeWire's sinks), else the first that takes audio;
// the default input likewise with physical capture ports. RtAudio names device 0 for both, and
// PipeWire lists the ports that give audio first: an effect or another synthesizer, which takes
// audio too, came ahead of the sink.
// An ALSA session keeps its RtAudio object and probes a device only when asked about it.
struct Session {
  RtAudio::Api api = RtAudio::LINUX_ALSA;
  std::vector<RtAudio::DeviceInfo> jack;
  std::unique_ptr<RtAudio> alsa;
  unsigned alsa_count = 0;

  unsigned count() const { return alsa ? alsa_count : unsigned(jack.size()); }
  RtAudio::DeviceInfo info(unsigned i) const { return alsa ? alsa->getDeviceInfo(i) : jack[i]; }
  // count() when there is none.
  unsigned default_device(Direction direction) const {
    const bool output = direction == Direction::Output;
    if (alsa) return output ? alsa->getDefaultOutputDevice() : alsa->getDefaultInputDevice();
    const auto first = std::find_if(jack.begin(), jack.end(), [&](const RtAudio::DeviceInfo& d) {
      return output ? d.isDefaultOutput : d.isDefaultInput;
    });
    return unsigned(first - jack.begin());
  }
};

std::vector<RtAudio::DeviceInfo> jack_devices(jack_client_t* client) {
  std::vector<RtAudio::DeviceInfo> infos;
  for (const std::string& port : jack_port_names(client, nullptr, JACK_DEFAULT_AUDIO_TYPE, 0)) {
    const std::size_t colon = port.find(':');
    if (colon == std::string::npos) continue;
    std::string device = port.substr(0, colon);
    const bool known = std::any_of(infos.begin(), infos.end(),
                                   [&](const RtAudio::DeviceInfo& d) { return d.name == device; });
    if (known) continue;
    RtAudio::DeviceInfo info;
    info.probed = false;  // RtAudio leaves it uninitialised
    info.name = std::move(device);
    infos.push_back(std::move(info));
  }
  const unsigned rate = jack_get_sample_rate(client);
  // JACK's input ports take our output.
  const std::vector<std::string> takes =
      jack_port_names(client, nullptr, JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput);
  const std::vector<std::string> gives =
      jack_port_names(client, nullptr, JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput);
  // A sound card's or a sink's.
  const std::vector<std::string> physical_takes = jack_port_names(
      client, nullptr, JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput | JackPortIsPhysical);
  const std::vector<std::string> physical_gives = jack_port_names(
      client, nullptr, JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput | JackPortIsPhysical);
  std::optional<std::size_t> playback;  // the first device with physical playback ports
  std::optional<std::size_t> capture;
  for (std::size_t i = 0; i < infos.size(); ++i) {
    RtAudio::DeviceInfo& info = infos[i];
    info.outputChannels = unsigned(ports_of_client(takes, info.name).size());
    info.inputChannels = unsigned(ports_of_client(gives, info.name).size());
    info.preferredSampleRate = rate;
    info.sampleRates = {rate};
    if (info.outputChannels == 0 && info.inputChannels == 0) continue;  // left unprobed
    if (info.outputChannels > 0 && info.inputChannels > 0) {
      info.duplexChannels = std::min(info.outputChannels, info.inputChannels);
    }
    info.nativeFormats = RTAUDIO_FLOAT32;
    info.probed = true;
    if (!playback && !ports_of_client(physical_takes, info.name).empty()) playback = i;
    if (!capture && !ports_of_client(physical_gives, info.name).empty()) capture = i;
  }
  // infos.size() when no device has the channels.
  const auto first_with = [&](unsigned RtAudio::DeviceInfo::*channels) {
    const auto found = std::find_if(infos.begin(), infos.end(),
                                    [&](const RtAudio::DeviceInfo& d) { return d.*channels > 0; });
    return std::size_t(found - infos.begin());
  };
  const std::size_t output = playback.value_or(first_with(&RtAudio::DeviceInfo::outputChannels));
  const std::size_t input = capture.value_or(first_with(&RtAudio::DeviceInfo::inputChannels));
  if (output < infos.size()) infos[output].isDefaultOutput = true;
  if (input < infos.size()) infos[input].isDefaultInput = true;
  return infos;
}

// A JACK server that exists but does not answer fails the look: falling back to ALSA then would
// pick a device the user never meant while JACK holds the sound card. A look that only lists
// (`listing`) goes on to ALSA's devices then, the problem noted all the same. So does a look the
// program's end cut short, with the end as its problem.
Fallible<Session> open_session(JackLister& lister, RtAudioLayer::BackendNote& note,
                               bool listing = false) {
  silence_system_libraries();
  Session session;
  const JackReach reach =
      lister.use([&](jack_client_t* client) { session.jack = jack_devices(client); });
  std::optional<std::string> problem;
  if (reach.kind == JackReach::Kind::NoAnswer) {
    problem = reach.no_answer_text();
    note.set("JACK (the server did not answer)", problem);
  } else if (reach.kind == JackReach::Kind::Ending) {
    // The program's end cut the look short, not the server: that is the cause given.
    problem = reach.reason;
    note.set("none (the program is ending)", problem);
  }
  if (problem && !listing) return Fallible<Session>::failure(*problem);
  if (reach.connected() && !session.jack.empty()) {
    note.set("JACK", std::nullopt);
    session.api = RtAudio::UNIX_JACK;
    return session;
  }
  if (!problem) {
    note.set(
        reach.connected() ? "ALSA (the JACK server has no audio ports)" : "ALSA (no JACK server)",
        std::nullopt);
  }
  session.jack.clear();
  session.alsa = open_rtaudio(RtAudio::LINUX_ALSA);
  session.alsa_count = session.alsa->getDeviceCount();
  return session;
}

std::uint16_t clamp_channels(unsigned n) {
  return std::uint16_t(std::min<unsigned>(n, std::numeric_limits<std::uint16_t>::max()));
}

std::string reporter_failure(const std::string& reason) {
  return "could not start its error reporter: " + reason;
}

// RtAudio's error callback has no user data: the stream it concerns is the one whose thread
// reports it. A stream's data callback marks its thread; our own calls into RtAudio collect
// what it reports into a text instead. Errors of a running stream arrive on its real-time
// thread, so they go through the stream's relay to be reported elsewhere.
class RtStream;
thread_local RtStream* t_stream = nullptr;
thread_local std::string* t_capture = nullptr;

// Collects the first error RtAudio reports on this thread while it lives.
class Capture {
 public:
  Capture() : previous_(t_capture) { t_capture = &text_; }
  ~Capture() { t_capture = previous_; }
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;

  const std::string& text() const { return text_; }

 private:
  std::string text_;
  std::string* previous_;
};

class RtStream : public AudioStream {
 public:
  RtStream(std::unique_ptr<RtAudio> rt, OutputCallback out, InputCallback in, ErrorCallback error,
           std::uint16_t channels)
      : rt_(std::move(rt)),
        out_(std::move(out)),
        in_(std::move(in)),
        relay_(std::move(error)),
        channels_(channels) {}

  ~RtStream() override {
    closing_.store(true);
    relay_.silence();
    Capture ignored;
    try {
      // Abort rather than stop: stopping waits for the output to drain, which never ends when
      // the device has gone away.
      if (rt_->isStreamRunning()) rt_->abortStream();
      if (rt_->isStreamOpen()) rt_->closeStream();
    } catch (const RtAudioError&) {
      // Closing is best effort; the RtAudio object goes away with us anyway.
    }
  }

  Fallible<std::uint32_t> open(unsigned device, std::uint32_t rate, std::uint32_t frames,
                               const std::string& client_name) {
    if (auto failure = relay_.start()) {
      return Fallible<std::uint32_t>::failure(reporter_failure(*failure));
    }
    RtAudio::StreamParameters params;
    params.deviceId = device;
    params.nChannels = channels_;
    params.firstChannel = 0;
    RtAudio::StreamOptions options;
    options.streamName = client_name;
    unsigned granted = frames;
    Capture capture;
    try {
      rt_->openStream(out_ ? &params : nullptr, in_ ? &params : nullptr, RTAUDIO_FLOAT32, rate,
                      &granted, &RtStream::on_data, this, &options, &RtStream::on_error);
    } catch (const RtAudioError& e) {
      return Fallible<std::uint32_t>::failure(e.getMessage());
    }
    if (!capture.text().empty()) return Fallible<std::uint32_t>::failure(capture.text());
    granted_ = granted;
    return std::uint32_t(granted);
  }

  std::optional<std::string> start() override {
    Capture capture;
    try {
      rt_->startStream();
    } catch (const RtAudioError& e) {
      return e.getMessage();
    }
    // With an error callback installed RtAudio reports a failed start there instead of
    // throwing.
    if (!capture.text().empty()) return capture.text();
    if (!rt_->isStreamRunning()) return std::string("the stream did not start");
    return std::nullopt;
  }

  std::uint32_t buffer_frames() const override { return granted_; }

 private:
  static int on_data(void* output, void* input, unsigned frames, double, RtAudioStreamStatus,
                     void* user) {
    auto* s = static_cast<RtStream*>(user);
    t_stream = s;
    const std::size_t samples = std::size_t(frames) * s->channels_;
    if (s->out_) s->out_(static_cast<float*>(output), samples);
    if (s->in_) s->in_(static_cast<const float*>(input), samples);
    return 0;
  }

  static void on_error(RtAudioError::Type, const std::string& text) {
    if (t_capture) {
      if (t_capture->empty()) *t_capture = text;
      return;
    }
    RtStream* s = t_stream;
    if (s && !s->closing_.load()) s->relay_.post(text);
  }

  std::unique_ptr<RtAudio> rt_;
  OutputCallback out_;
  InputCallback in_;
  ErrorRelay relay_;
  std::uint16_t channels_;
  std::uint32_t granted_ = 0;
  std::atomic<bool> closing_{false};
};

// A JACK stream on a client of its own, driven through libjack. RtAudio's JACK streams meet a
// server that goes away by closing their client from a thread they start for it (which then
// ends with pthread_exit) while the libjack threads that heard of the loss still run, and
// closing a client cancels those threads: a race with libjack's own threads and with the
// stream's owner, which can end the process or lose the report. Here only the stream's owner
// ever closes the client (through jack_clients, which knows when libjack did); the loss is only
// reported.
class JackStream : public AudioStream {
 public:
  JackStream(OutputCallback out, InputCallback in, ErrorCallback error, std::uint16_t channels)
      : out_(std::move(out)), in_(std::move(in)), relay_(std::move(error)), channels_(channels) {}

  ~JackStream() override {
    relay_.silence();
    // Closing deactivates the client first: no callback runs once it returns.
    jack_clients::close(booked_);
  }

  JackStream(const JackStream&) = delete;
  JackStream& operator=(const JackStream&) = delete;

  // Joins the server as `client_name` and registers one port per channel, to be connected to the
  // device's ports in their order.
  std::optional<std::string> open(const std::string& device, std::uint32_t rate,
                                  const std::string& client_name) {
    if (auto failure = relay_.start()) return reporter_failure(*failure);
    booked_ = jack_clients::open(client_name, nullptr, &JackStream::on_shutdown, this);
    client_ = jack_clients::jack(booked_);
    if (!client_) return std::string("the JACK server could not be reached");
    const jack_nframes_t server_rate = jack_get_sample_rate(client_);
    if (server_rate != rate) {
      return "the requested sample rate (" + std::to_string(rate) +
             " Hz) differs from the JACK server's (" + std::to_string(server_rate) + " Hz)";
    }
    // A busy server can fail a listing now and then: look a few times before calling the
    // device gone.
    for (int attempt = 0; attempt < 3 && targets_.empty(); ++attempt) {
      if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
      targets_ = device_ports(device);
    }
    if (targets_.empty()) return "the device '" + device + "' is gone";
    if (targets_.size() < channels_) {
      return "the device '" + device + "' has " + std::to_string(targets_.size()) +
             " channels, not " + std::to_string(channels_);
    }
    targets_.resize(channels_);
    for (unsigned c = 0; c < channels_; ++c) {
      const std::string label = (out_ ? "outport " : "inport ") + std::to_string(c);
      jack_port_t* port = jack_port_register(client_, label.c_str(), JACK_DEFAULT_AUDIO_TYPE,
                                             out_ ? JackPortIsOutput : JackPortIsInput, 0);
      if (!port) return "could not register the JACK port '" + label + "'";
      ports_.push_back(port);
    }
    frames_ = jack_get_buffer_size(client_);
    interleaved_.assign(std::size_t(frames_) * channels_, 0.0f);
    jack_set_process_callback(client_, &JackStream::on_process, this);
    return std::nullopt;
  }

  std::optional<std::string> start() override {
    if (jack_activate(client_) != 0) return std::string("could not activate the JACK client");
    for (std::size_t c = 0; c < ports_.size(); ++c) {
      const char* ours = jack_port_name(ports_[c]);
      const char* theirs = targets_[c].c_str();
      if ((out_ ? jack_connect(client_, ours, theirs) : jack_connect(client_, theirs, ours)) != 0) {
        return "could not connect " + std::string(ours) + " to " + targets_[c];
      }
    }
    return std::nullopt;
  }

  std::uint32_t buffer_frames() const override { return frames_; }

 private:
  // The device's ports that take our output, or feed our input, in the server's order.
  std::vector<std::string> device_ports(const std::string& device) const {
    return ports_of_client(jack_port_names(client_, nullptr, JACK_DEFAULT_AUDIO_TYPE,
                                           out_ ? JackPortIsInput : JackPortIsOutput),
                           device);
  }

  static float* port_buffer(jack_port_t* port, jack_nframes_t frames) {
    return static_cast<float*>(jack_port_get_buffer(port, frames));
  }

  // The first error says what went wrong; later ones are not reported.
  void report(std::string_view text) noexcept {
    if (!reported_.exchange(true)) relay_.post(text);
  }

  static int on_process(jack_nframes_t frames, void* user) {
    uncancelled([&] { static_cast<JackStream*>(user)->process(frames); });
    return 0;
  }

  void process(jack_nframes_t frames) {
    const std::size_t channels = ports_.size();
    const std::size_t samples = std::size_t(frames) * channels;
    float* buffer = interleaved_.data();
    if (samples > interleaved_.size()) {
      // The buffer is sized once, off this thread: a longer period plays silence.
      if (out_) {
        for (jack_port_t* port : ports_) std::fill_n(port_buffer(port, frames), frames, 0.0f);
      }
      report("the JACK server's period grew past the stream's buffer");
      return;
    }
    if (out_) {
      out_(buffer, samples);
      for (std::size_t c = 0; c < channels; ++c) {
        float* port = port_buffer(ports_[c], frames);
        for (std::size_t f = 0; f < frames; ++f) port[f] = buffer[f * channels + c];
      }
    } else {
      for (std::size_t c = 0; c < channels; ++c) {
        const float* port = port_buffer(ports_[c], frames);
        for (std::size_t f = 0; f < frames; ++f) buffer[f * channels + c] = port[f];
      }
      in_(buffer, samples);
    }
  }

  // On a libjack thread, which must be left to end on its own.
  static void on_shutdown(jack_status_t, const char* reason, void* user) {
    uncancelled([&] {
      static_cast<JackStream*>(user)->report(reason ? reason : "the JACK server went away");
    });
  }

  OutputCallback out_;
  InputCallback in_;
  ErrorRelay relay_;
  std::uint16_t channels_;
  jack_clients::Client* booked_ = nullptr;
  jack_client_t* client_ = nullptr;  // booked_'s
  std::vector<jack_port_t*> ports_;
  std::vector<std::string> targets_;
  std::vector<float> interleaved_;
  std::uint32_t frames_ = 0;
  std::atomic<bool> reported_{false};
};

class RtDevice : public AudioDevice {
 public:
  RtDevice(RtAudio::Api api, unsigned index, RtAudio::DeviceInfo info, std::string client_name)
      : api_(api), index_(index), info_(std::move(info)), client_name_(std::move(client_name)) {}

  std::optional<std::string> name() const override {
    if (info_.name.empty()) return std::nullopt;
    return info_.name;
  }
  bool can_output() const override { return info_.outputChannels > 0; }
  bool can_input() const override { return info_.inputChannels > 0; }

  Fallible<std::vector<SupportedConfig>> supported_output_configs() const override {
    return configs(info_.outputChannels);
  }
  Fallible<std::vector<SupportedConfig>> supported_input_configs() const override {
    return configs(info_.inputChannels);
  }
  Fallible<DefaultConfig> default_output_config() const override {
    return default_config(info_.outputChannels, "output");
  }
  Fallible<DefaultConfig> default_input_config() const override {
    return default_config(info_.inputChannels, "input");
  }

  Fallible<std::unique_ptr<AudioStream>> build_output_stream(const StreamConfig& config,
                                                             OutputCallback data,
                                                             ErrorCallback error) override {
    return build(config, std::move(data), nullptr, std::move(error));
  }
  Fallible<std::unique_ptr<AudioStream>> build_input_stream(const StreamConfig& config,
                                                            InputCallback data,
                                                            ErrorCallback error) override {
    return build(config, nullptr, std::move(data), std::move(error));
  }

 private:
  using StreamResult = Fallible<std::unique_ptr<AudioStream>>;

  Fallible<std::vector<SupportedConfig>> configs(unsigned max_channels) const {
    using R = Fallible<std::vector<SupportedConfig>>;
    if (!info_.probed) return R::failure("the device could not be probed");
    std::vector<SupportedConfig> out;
    for (unsigned ch = 1; ch <= clamp_channels(max_channels); ++ch) {
      for (unsigned rate : info_.sampleRates) out.push_back({std::uint16_t(ch), rate, rate});
    }
    return out;
  }

  Fallible<DefaultConfig> default_config(unsigned channels, const char* direction) const {
    using R = Fallible<DefaultConfig>;
    if (!info_.probed) return R::failure("the device could not be probed");
    if (channels == 0) return R::failure(std::string("the device has no ") + direction);
    if (info_.preferredSampleRate == 0) return R::failure("the device reports no sample rate");
    return DefaultConfig{clamp_channels(channels), info_.preferredSampleRate, std::nullopt,
                         SampleFormat::F32};
  }

  // Device indices move as devices (and JACK clients) come and go: look the device up again by
  // name in the stream's own RtAudio object.
  std::optional<unsigned> current_index(RtAudio& rt) const {
    const unsigned count = rt.getDeviceCount();
    if (index_ < count && rt.getDeviceInfo(index_).name == info_.name) return index_;
    for (unsigned i = 0; i < count; ++i) {
      if (i != index_ && rt.getDeviceInfo(i).name == info_.name) return i;
    }
    return std::nullopt;
  }

  StreamResult build(const StreamConfig& config, OutputCallback out, InputCallback in,
                     ErrorCallback error) {
    if (api_ == RtAudio::UNIX_JACK) {
      auto stream = std::make_unique<JackStream>(std::move(out), std::move(in), std::move(error),
                                                 config.channels);
      if (auto failure = stream->open(info_.name, config.sample_rate, client_name_)) {
        return StreamResult::failure(*failure);
      }
      return StreamResult(std::move(stream));
    }
    std::unique_ptr<RtAudio> rt;
    std::optional<unsigned> index;
    // A busy server can fail a probe now and then, which lists no devices at all: look a few
    // times before calling the device gone.
    for (int attempt = 0; attempt < 3 && !index; ++attempt) {
      if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
      try {
        rt = open_rtaudio(api_);
        index = current_index(*rt);
      } catch (const RtAudioError& e) {
        return StreamResult::failure(e.getMessage());
      }
    }
    if (!index) return StreamResult::failure("the device '" + info_.name + "' is gone");
    auto stream = std::make_unique<RtStream>(std::move(rt), std::move(out), std::move(in),
                                             std::move(error), config.channels);
    // The device's default: 512 frames.
    constexpr std::uint32_t kDefaultFrames = 512;
    const auto opened = stream->open(*index, config.sample_rate,
                                     config.buffer_frames.value_or(kDefaultFrames), client_name_);
    if (!opened) return StreamResult::failure(opened.error());
    return StreamResult(std::move(stream));
  }

  RtAudio::Api api_;
  unsigned index_;
  RtAudio::DeviceInfo info_;
  std::string client_name_;
};

DevicePtr default_device(Direction direction, const std::string& client_name, JackLister& lister,
                         RtAudioLayer::BackendNote& note) {
  const bool output = direction == Direction::Output;
  try {
    const Fallible<Session> s = open_session(lister, note);
    // RtAudio names device 0 the default even when there is no device at all.
    if (!s || s.value().count() == 0) return nullptr;
    const Session& session = s.value();
    const unsigned index = session.default_device(direction);
    if (index >= session.count()) return nullptr;
    RtAudio::DeviceInfo info = session.info(index);
    if ((output ? info.outputChannels : info.inputChannels) == 0) return nullptr;
    return std::make_shared<RtDevice>(session.api, index, std::move(info), client_name);
  } catch (const RtAudioError&) {
    return nullptr;
  }
}

}  // namespace

void RtAudioLayer::BackendNote::set(std::string backend, std::optional<std::string> problem) {
  std::lock_guard lock(mutex_);
  backend_ = std::move(backend);
  problem_ = std::move(problem);
}

std::optional<std::string> RtAudioLayer::BackendNote::backend() const {
  std::lock_guard lock(mutex_);
  return backend_;
}

std::optional<std::string> RtAudioLayer::BackendNote::problem() const {
  std::lock_guard lock(mutex_);
  return problem_;
}

RtAudioLayer::RtAudioLayer(std::string client_name, std::shared_ptr<JackLister> lister)
    : client_name_(std::move(client_name)),
      lister_(lister ? std::move(lister)
                     : std::shared_ptr<JackLister>(&jack_lister(), [](JackLister*) {})) {
  silence_system_libraries();
}

DevicePtr RtAudioLayer::default_output_device() {
  return default_device(Direction::Output, client_name_, *lister_, note_);
}

DevicePtr RtAudioLayer::default_input_device() {
  return default_device(Direction::Input, client_name_, *lister_, note_);
}

Fallible<std::vector<DevicePtr>> RtAudioLayer::devices() { return look(false); }

Fallible<std::vector<DevicePtr>> RtAudioLayer::devices_to_list() { return look(true); }

Fallible<std::vector<DevicePtr>> RtAudioLayer::look(bool listing) {
  using R = Fallible<std::vector<DevicePtr>>;
  try {
    const Fallible<Session> s = open_session(*lister_, note_, listing);
    if (!s) return R::failure(s.error());
    const Session& session = s.value();
    std::vector<DevicePtr> out;
    for (unsigned i = 0; i < session.count(); ++i) {
      out.push_back(std::make_shared<RtDevice>(session.api, i, session.info(i), client_name_));
    }
    return out;
  } catch (const RtAudioError& e) {
    return R::failure(e.getMessage());
  }
}

std::optional<std::string> RtAudioLayer::unreachable() const { return note_.problem(); }

std::optional<std::string> RtAudioLayer::backend() const { return note_.backend(); }

}  // namespace dobrix::varne_standalone
