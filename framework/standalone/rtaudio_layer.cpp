#include "framework/standalone/rtaudio_layer.h"

#include <RtAudio.h>
#include <jack/jack.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <limits>
#include <mutex>
#include <thread>

#include "framework/standalone/error_relay.h"
#include "framework/standalone/quiet_system_libraries.h"

namespace dobrix::varne_standalone {

namespace {

std::unique_ptr<RtAudio> open_rtaudio(RtAudio::Api api) {
  auto rt = std::make_unique<RtAudio>(api);
  rt->showWarnings(false);
  return rt;
}

// A fresh RtAudio object with its device count: JACK when a server answers, else ALSA. RtAudio
// asks libjack with JackNoStartServer, so looking never starts a server; and the count is the
// probe itself, since every JACK client opened and closed costs a round of server notifications.
struct Session {
  RtAudio::Api api;
  std::unique_ptr<RtAudio> rt;
  unsigned count;
};

Session open_session() {
  silence_system_libraries();
  auto jack = open_rtaudio(RtAudio::UNIX_JACK);
  if (const unsigned n = jack->getDeviceCount(); n > 0) {
    return {RtAudio::UNIX_JACK, std::move(jack), n};
  }
  auto alsa = open_rtaudio(RtAudio::LINUX_ALSA);
  const unsigned n = alsa->getDeviceCount();
  return {RtAudio::LINUX_ALSA, std::move(alsa), n};
}

std::uint16_t clamp_channels(unsigned n) {
  return std::uint16_t(std::min<unsigned>(n, std::numeric_limits<std::uint16_t>::max()));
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

// RtAudio 5.2 meets a JACK server that goes away with a line of its own on stderr and never
// calls the error callback. A client of our own, without ports (so no device lists it), hears
// the server's shutdown on a libjack thread and posts the server's reason to the relay.
class JackWatch {
 public:
  static std::unique_ptr<JackWatch> open(const std::string& name, ErrorRelay& relay) {
    jack_status_t status{};
    jack_client_t* client = jack_client_open(name.c_str(), JackNoStartServer, &status);
    if (!client) return nullptr;
    jack_on_info_shutdown(client, &JackWatch::on_shutdown, &relay);
    return std::unique_ptr<JackWatch>(new JackWatch(client));
  }
  ~JackWatch() { jack_client_close(client_); }
  JackWatch(const JackWatch&) = delete;
  JackWatch& operator=(const JackWatch&) = delete;

 private:
  explicit JackWatch(jack_client_t* client) : client_(client) {}

  static void on_shutdown(jack_status_t, const char* reason, void* relay) {
    static_cast<ErrorRelay*>(relay)->post(reason ? reason : "the JACK server went away");
  }

  jack_client_t* client_;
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
      // the server has gone away.
      if (rt_->isStreamRunning()) rt_->abortStream();
      if (rt_->isStreamOpen()) rt_->closeStream();
    } catch (const RtAudioError&) {
      // Closing is best effort; the RtAudio object goes away with us anyway.
    }
    watch_.reset();
  }

  Fallible<std::uint32_t> open(RtAudio::Api api, unsigned device, std::uint32_t rate,
                               std::uint32_t frames, const std::string& client_name) {
    if (auto failure = relay_.start()) {
      return Fallible<std::uint32_t>::failure("could not start its error reporter: " + *failure);
    }
    if (api == RtAudio::UNIX_JACK) watch_ = JackWatch::open(client_name + "-watch", relay_);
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
  std::unique_ptr<JackWatch> watch_;
  std::uint16_t channels_;
  std::uint32_t granted_ = 0;
  std::atomic<bool> closing_{false};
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
    std::unique_ptr<RtAudio> rt;
    std::optional<unsigned> index;
    // A busy JACK server can fail a client's probe now and then, which lists no devices at all:
    // look a few times before calling the device gone.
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
    // The device's default: 512 frames for ALSA; JACK always runs at its own period.
    constexpr std::uint32_t kDefaultFrames = 512;
    const auto opened = stream->open(api_, *index, config.sample_rate,
                                     config.buffer_frames.value_or(kDefaultFrames), client_name_);
    if (!opened) return StreamResult::failure(opened.error());
    return StreamResult(std::move(stream));
  }

  RtAudio::Api api_;
  unsigned index_;
  RtAudio::DeviceInfo info_;
  std::string client_name_;
};

DevicePtr default_device(Direction direction, const std::string& client_name) {
  const bool output = direction == Direction::Output;
  try {
    Session s = open_session();
    // RtAudio names device 0 the default even when there is no device at all.
    if (s.count == 0) return nullptr;
    const unsigned index = output ? s.rt->getDefaultOutputDevice() : s.rt->getDefaultInputDevice();
    if (index >= s.count) return nullptr;
    RtAudio::DeviceInfo info = s.rt->getDeviceInfo(index);
    if ((output ? info.outputChannels : info.inputChannels) == 0) return nullptr;
    return std::make_shared<RtDevice>(s.api, index, std::move(info), client_name);
  } catch (const RtAudioError&) {
    return nullptr;
  }
}

}  // namespace

RtAudioLayer::RtAudioLayer(std::string client_name) : client_name_(std::move(client_name)) {
  silence_system_libraries();
}

DevicePtr RtAudioLayer::default_output_device() {
  return default_device(Direction::Output, client_name_);
}

DevicePtr RtAudioLayer::default_input_device() {
  return default_device(Direction::Input, client_name_);
}

Fallible<std::vector<DevicePtr>> RtAudioLayer::devices() {
  using R = Fallible<std::vector<DevicePtr>>;
  try {
    Session s = open_session();
    std::vector<DevicePtr> out;
    for (unsigned i = 0; i < s.count; ++i) {
      out.push_back(std::make_shared<RtDevice>(s.api, i, s.rt->getDeviceInfo(i), client_name_));
    }
    return out;
  } catch (const RtAudioError& e) {
    return R::failure(e.getMessage());
  }
}

}  // namespace dobrix::varne_standalone
