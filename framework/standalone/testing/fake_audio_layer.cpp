/*
 * Keeps a scripted set of audio devices and the streams built from them, all in one State behind
 * one mutex. Lookups hand out FakeDevice objects, each with its own copy of the device script;
 * building on one records the request and makes a FakeStream that lists itself in State for as
 * long as it lives. The pump calls and fire_error then pick a stream from that list and run its
 * callbacks on the calling thread. Devices and streams share ownership of State, so they may
 * outlive the layer. A stream must be started before a pump call finds it.
 */
#include "framework/standalone/testing/fake_audio_layer.h"

#include <algorithm>

namespace dobrix::varne_standalone::testing {

// Named outside the anonymous namespace: the layer's state, declared in the header, lists it.
class FakeStream;

// The mutex guards every field here and is not recursive, so code supplied by the test (hooks,
// refusals, stream callbacks) is called only after it is released.
struct FakeAudioLayer::State {
  mutable std::mutex mutex;
  std::vector<Device> devices;
  std::optional<std::size_t> default_output;
  std::optional<std::size_t> default_input;
  std::optional<std::string> list_error;
  std::function<void()> hook;
  std::size_t devices_calls = 0;
  // One entry per enumeration, with repeats, so that counting a thread's id gives its number of
  // calls.
  std::vector<std::thread::id> enumerated_on;
  std::vector<StreamRequest> requests;
  // Plain pointers, as each stream holds State by shared_ptr and owning it back would make a
  // cycle. The stream's constructor and destructor keep the list true.
  std::vector<FakeStream*> streams;  // alive, oldest first
};

using State = FakeAudioLayer::State;

// A stream that produces nothing by itself: its callbacks run only when the layer calls output,
// input or error. Only the callback for its own direction is set, so the caller must match the
// direction first, as newest does.
class FakeStream : public AudioStream {
 public:
  FakeStream(std::shared_ptr<State> state, Direction direction, std::uint16_t channels,
             std::uint32_t frames, std::optional<std::string> start_error, OutputCallback out,
             InputCallback in, ErrorCallback error)
      : state_(std::move(state)),
        direction_(direction),
        channels_(channels),
        frames_(frames),
        start_error_(std::move(start_error)),
        out_(std::move(out)),
        in_(std::move(in)),
        error_(std::move(error)) {
    // Registering at the end of the list is what makes the last matching entry the newest one.
    std::lock_guard lock(state_->mutex);
    state_->streams.push_back(this);
  }

  ~FakeStream() override {
    // The guard is released at the end of this body, before state_ lets go of what may be the last
    // reference to the mutex.
    std::lock_guard lock(state_->mutex);
    std::erase(state_->streams, this);
  }

  std::optional<std::string> start() override {
    // A failed start leaves started_ false, so the stream counts as live and can receive errors
    // but is never pumped.
    if (start_error_) return start_error_;
    started_ = true;
    return std::nullopt;
  }

  std::uint32_t buffer_frames() const override { return frames_; }

  Direction direction() const { return direction_; }
  bool started() const { return started_; }
  std::uint16_t channels() const { return channels_; }
  void output(float* data, std::size_t samples) { out_(data, samples); }
  void input(const float* data, std::size_t samples) { in_(data, samples); }
  void error(const std::string& text) {
    // The error callback may be empty; calling an empty std::function would throw.
    if (error_) error_(text);
  }

 private:
  std::shared_ptr<State> state_;
  Direction direction_;
  std::uint16_t channels_;
  std::uint32_t frames_;
  std::optional<std::string> start_error_;
  OutputCallback out_;
  InputCallback in_;
  ErrorCallback error_;
  bool started_ = false;
};

namespace {

// Holds a copy of the device script taken at lookup, so the answers of this object stay the same
// whatever is added to the layer later. The index is kept only to label the stream requests.
class FakeDevice : public AudioDevice {
 public:
  FakeDevice(std::shared_ptr<State> state, std::size_t index, FakeAudioLayer::Device d)
      : state_(std::move(state)), index_(index), d_(std::move(d)) {}

  std::optional<std::string> name() const override { return d_.name; }
  bool can_output() const override { return d_.output; }
  bool can_input() const override { return d_.input; }
  Fallible<std::vector<SupportedConfig>> supported_output_configs() const override {
    return d_.output_configs;
  }
  Fallible<std::vector<SupportedConfig>> supported_input_configs() const override {
    return d_.input_configs;
  }
  Fallible<DefaultConfig> default_output_config() const override { return d_.default_output; }
  Fallible<DefaultConfig> default_input_config() const override { return d_.default_input; }

  Fallible<std::unique_ptr<AudioStream>> build_output_stream(const StreamConfig& config,
                                                             OutputCallback data,
                                                             ErrorCallback error) override {
    return build(Direction::Output, config, std::move(data), nullptr, std::move(error));
  }
  Fallible<std::unique_ptr<AudioStream>> build_input_stream(const StreamConfig& config,
                                                            InputCallback data,
                                                            ErrorCallback error) override {
    return build(Direction::Input, config, nullptr, std::move(data), std::move(error));
  }

 private:
  // Shared by both directions, with a null callback for the other one. The configuration is not
  // compared with the supported ones: only build_error and refuse can turn a request down, in that
  // order.
  Fallible<std::unique_ptr<AudioStream>> build(Direction direction, const StreamConfig& config,
                                               OutputCallback out, InputCallback in,
                                               ErrorCallback error) {
    {
      // Recorded before either failure check, so refused requests show up in requests() too. The
      // lock ends with this block because refuse is test code that may call the layer.
      std::lock_guard lock(state_->mutex);
      state_->requests.push_back({index_, direction, config});
    }
    if (d_.build_error) return Fallible<std::unique_ptr<AudioStream>>::failure(*d_.build_error);
    if (d_.refuse) {
      if (auto reason = d_.refuse(config)) {
        return Fallible<std::unique_ptr<AudioStream>>::failure(*reason);
      }
    }
    // The fixed period wins, then the requested size, then the device's default. With a default of
    // 512, a request for 256 gets 256 and an open request gets 512; with a period of 1024 both get
    // 1024.
    const std::uint32_t frames =
        d_.period.value_or(config.buffer_frames.value_or(d_.default_buffer_frames));
    return Fallible<std::unique_ptr<AudioStream>>(
        std::make_unique<FakeStream>(state_, direction, config.channels, frames, d_.start_error,
                                     std::move(out), std::move(in), std::move(error)));
  }

  std::shared_ptr<State> state_;
  std::size_t index_;
  FakeAudioLayer::Device d_;
};

// Fills in one direction only; the other keeps the defaults of Device, an empty configuration list
// and a failing default query. The single configuration has the same rate at both ends of its
// range, so 48000 means 48000 to 48000.
FakeAudioLayer::Device simple_device(std::string name, std::uint16_t channels, std::uint32_t rate,
                                     bool output) {
  FakeAudioLayer::Device d;
  d.name = std::move(name);
  const std::vector<SupportedConfig> configs{{channels, rate, rate}};
  const DefaultConfig def{channels, rate, std::nullopt, SampleFormat::F32};
  if (output) {
    d.output = true;
    d.output_configs = configs;
    d.default_output = def;
  } else {
    d.input = true;
    d.input_configs = configs;
    d.default_input = def;
  }
  return d;
}

// The newest alive stream of the direction, started ones only when asked.
FakeStream* newest(State& s, Direction direction, bool started_only) {
  for (auto it = s.streams.rbegin(); it != s.streams.rend(); ++it) {
    if ((*it)->direction() == direction && (!started_only || (*it)->started())) return *it;
  }
  return nullptr;
}

}  // namespace

FakeAudioLayer::Device FakeAudioLayer::output_device(std::string name, std::uint16_t channels,
                                                     std::uint32_t rate) {
  return simple_device(std::move(name), channels, rate, true);
}

FakeAudioLayer::Device FakeAudioLayer::input_device(std::string name, std::uint16_t channels,
                                                    std::uint32_t rate) {
  return simple_device(std::move(name), channels, rate, false);
}

FakeAudioLayer::FakeAudioLayer() : state_(std::make_shared<State>()) {}
FakeAudioLayer::~FakeAudioLayer() = default;

std::size_t FakeAudioLayer::add(Device device) {
  std::lock_guard lock(state_->mutex);
  state_->devices.push_back(std::move(device));
  // Devices are never removed, so an index stays valid for the life of the layer.
  return state_->devices.size() - 1;
}

void FakeAudioLayer::set_default_output(std::optional<std::size_t> index) {
  std::lock_guard lock(state_->mutex);
  // The index is not checked here; one that was never given out by add makes the later default
  // lookup throw from at().
  state_->default_output = index;
}

void FakeAudioLayer::set_default_input(std::optional<std::size_t> index) {
  std::lock_guard lock(state_->mutex);
  state_->default_input = index;
}

void FakeAudioLayer::fail_device_list(std::optional<std::string> reason) {
  std::lock_guard lock(state_->mutex);
  state_->list_error = std::move(reason);
}

void FakeAudioLayer::on_devices(std::function<void()> hook) {
  std::lock_guard lock(state_->mutex);
  state_->hook = std::move(hook);
}

std::size_t FakeAudioLayer::devices_calls() const {
  std::lock_guard lock(state_->mutex);
  return state_->devices_calls;
}

std::size_t FakeAudioLayer::enumerations_on(std::thread::id thread) const {
  std::lock_guard lock(state_->mutex);
  return std::size_t(
      std::count(state_->enumerated_on.begin(), state_->enumerated_on.end(), thread));
}

std::vector<FakeAudioLayer::StreamRequest> FakeAudioLayer::requests() const {
  std::lock_guard lock(state_->mutex);
  return state_->requests;
}

std::size_t FakeAudioLayer::live_streams() const {
  std::lock_guard lock(state_->mutex);
  // Counts streams that were built and not yet destroyed, whether started or not.
  return state_->streams.size();
}

std::vector<float> FakeAudioLayer::pump(std::size_t frames) {
  FakeStream* stream = nullptr;
  {
    // Only the search is under the lock. The callback runs after it, so it may call the layer, and
    // the test must keep the stream alive until the callback returns.
    std::lock_guard lock(state_->mutex);
    stream = newest(*state_, Direction::Output, true);
  }
  if (!stream) return {};
  // Interleaved samples, so 256 frames of a stereo stream make a buffer of 512. It starts as
  // zeros, which is what remains wherever the callback writes nothing.
  std::vector<float> buffer(frames * stream->channels(), 0.0f);
  stream->output(buffer.data(), buffer.size());
  return buffer;
}

bool FakeAudioLayer::pump_into(float* data, std::size_t samples) {
  FakeStream* stream = nullptr;
  {
    std::lock_guard lock(state_->mutex);
    stream = newest(*state_, Direction::Output, true);
  }
  if (!stream) return false;
  stream->output(data, samples);
  return true;
}

bool FakeAudioLayer::pump_input(const std::vector<float>& samples) {
  FakeStream* stream = nullptr;
  {
    std::lock_guard lock(state_->mutex);
    stream = newest(*state_, Direction::Input, true);
  }
  if (!stream) return false;
  stream->input(samples.data(), samples.size());
  return true;
}

bool FakeAudioLayer::fire_error(Direction direction, const std::string& text) {
  FakeStream* stream = nullptr;
  {
    std::lock_guard lock(state_->mutex);
    // Unstarted streams are accepted here, unlike in the pump calls, so an error can arrive
    // between build and start.
    stream = newest(*state_, direction, false);
  }
  if (!stream) return false;
  stream->error(text);
  return true;
}

DevicePtr FakeAudioLayer::default_output_device() {
  std::lock_guard lock(state_->mutex);
  // Counted even when no default is set, since the thread has asked the layer either way.
  state_->enumerated_on.push_back(std::this_thread::get_id());
  if (!state_->default_output) return nullptr;
  const std::size_t i = *state_->default_output;
  return std::make_shared<FakeDevice>(state_, i, state_->devices.at(i));
}

DevicePtr FakeAudioLayer::default_input_device() {
  std::lock_guard lock(state_->mutex);
  state_->enumerated_on.push_back(std::this_thread::get_id());
  if (!state_->default_input) return nullptr;
  const std::size_t i = *state_->default_input;
  return std::make_shared<FakeDevice>(state_, i, state_->devices.at(i));
}

Fallible<std::vector<DevicePtr>> FakeAudioLayer::devices() {
  std::function<void()> hook;
  {
    // The call is counted before the hook runs, so a hook that blocks can already be seen through
    // devices_calls(). The hook is copied out because it runs unlocked and may itself be replaced
    // meanwhile.
    std::lock_guard lock(state_->mutex);
    ++state_->devices_calls;
    state_->enumerated_on.push_back(std::this_thread::get_id());
    hook = state_->hook;
  }
  if (hook) hook();
  // Locked again after the hook, so devices added or a failure set by the hook take effect in this
  // same call.
  std::lock_guard lock(state_->mutex);
  if (state_->list_error) return Fallible<std::vector<DevicePtr>>::failure(*state_->list_error);
  std::vector<DevicePtr> out;
  for (std::size_t i = 0; i < state_->devices.size(); ++i) {
    out.push_back(std::make_shared<FakeDevice>(state_, i, state_->devices[i]));
  }
  return out;
}

}  // namespace dobrix::varne_standalone::testing
