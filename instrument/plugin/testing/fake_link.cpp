/*
 * Stands in for the running standalone: one mutex-guarded state holds the devices, the
 * controllers' cells and the list of recorded calls. The output and MIDI objects it hands out keep
 * no cells of their own; they refer back to the link and change its state through answer(). Each
 * counted call passes through touch(), which also notes whether the calling thread holds the
 * settings file lock. The one-shot hooks run with the mutex free, so a hook may itself call the
 * link.
 */
#include "instrument/plugin/testing/fake_link.h"

#include <utility>

#include "instrument/plugin/standalone_prefs.h"

namespace dobrix::testing {
namespace {

std::string number_or(const std::optional<uint32_t>& n, const char* none) {
  return n ? std::to_string(*n) : none;
}

class FakeOutput final : public OutputLink {
 public:
  explicit FakeOutput(const FakeLink& link) : link_(link) {}

  std::optional<std::string> current_name() const override {
    // The hook comes before answer(), which takes the mutex: whatever the hook changes is already
    // in the name returned here.
    link_.run_once(&FakeLinkState::while_reading_current);
    return link_.answer([&](FakeLinkState& s) { return s.output_device; });
  }
  void set_device(std::optional<std::string> name) const override {
    act("output.set_device(" + name_or_none(name) + ")",
        [&](FakeLinkState& s) { s.output_device = name; });
  }
  uint32_t sample_rate() const override {
    return link_.answer([&](FakeLinkState& s) { return s.sample_rate; });
  }
  void set_sample_rate(uint32_t rate) const override {
    act("output.set_sample_rate(" + std::to_string(rate) + ")",
        [&](FakeLinkState& s) { s.sample_rate = rate; });
  }
  std::optional<uint32_t> buffer_size() const override {
    return link_.answer([&](FakeLinkState& s) { return s.buffer; });
  }
  void set_buffer_size(std::optional<uint32_t> frames) const override {
    act("output.set_buffer_size(" + number_or(frames, "none") + ")",
        [&](FakeLinkState& s) { s.buffer = frames; });
  }
  std::size_t device_channels() const override {
    return link_.answer([&](FakeLinkState& s) { return s.channels; });
  }
  uint32_t left_channel() const override {
    return link_.answer([&](FakeLinkState& s) { return s.left; });
  }
  uint32_t right_channel() const override {
    return link_.answer([&](FakeLinkState& s) { return s.right; });
  }
  void set_left_channel(uint32_t channel) const override {
    act("output.set_left_channel(" + std::to_string(channel) + ")",
        [&](FakeLinkState& s) { s.left = channel; });
  }
  void set_right_channel(uint32_t channel) const override {
    act("output.set_right_channel(" + std::to_string(channel) + ")",
        [&](FakeLinkState& s) { s.right = channel; });
  }
  void set_channel_route(uint32_t left, uint32_t right) const override {
    // One recorded call and one lock for both channels, so no reader sees the new left beside the
    // old right. The single-channel setters leave two separate entries instead.
    act("output.route(" + std::to_string(left) + "," + std::to_string(right) + ")",
        [&](FakeLinkState& s) {
          s.left = left;
          s.right = right;
        });
  }

 private:
  template <class F>
  void act(std::string call, F&& change) const {
    // The text is recorded and the cell changed under one lock, so a thread that finds the call in
    // the list also finds its effect.
    link_.answer([&](FakeLinkState& s) {
      s.calls.push_back(std::move(call));
      change(s);
    });
  }

  // The link must outlive every controller made from it.
  const FakeLink& link_;
};

class FakeMidi final : public MidiLink {
 public:
  explicit FakeMidi(const FakeLink& link) : link_(link) {}

  std::optional<std::string> current_name() const override {
    link_.run_once(&FakeLinkState::while_reading_current);
    return link_.answer([&](FakeLinkState& s) { return s.midi_device; });
  }
  void set_device(std::optional<std::string> name) const override {
    link_.answer([&](FakeLinkState& s) {
      s.calls.push_back("midi.set_device(" + name_or_none(name) + ")");
      s.midi_device = name;
    });
  }
  void set_channel(std::optional<uint8_t> channel) const override {
    link_.answer([&](FakeLinkState& s) {
      // The number is written as it is passed: 9 gives "midi.set_channel(9)", and no channel gives
      // "all".
      s.calls.push_back("midi.set_channel(" + (channel ? std::to_string(*channel) : "all") + ")");
      s.midi_channel = channel;
    });
  }

 private:
  const FakeLink& link_;
};

}  // namespace

std::string name_or_none(const std::optional<std::string>& name) { return name.value_or("none"); }

// Call with mutex_ held: it changes the counters and returns the state itself, not a copy. The
// file lock question concerns the current thread, so it has to be asked here, on the thread that
// made the call.
FakeLinkState& FakeLink::touch() const {
  ++state_.asked;
  if (standalone_prefs::file_lock_held_here()) ++state_.under_file_lock;
  return state_;
}

std::vector<std::string> FakeLink::take_calls() const {
  // Goes through with(), not answer(), so a test that looks at the calls does not raise the
  // counters it may be checking.
  return with([](FakeLinkState& s) { return std::exchange(s.calls, {}); });
}

const std::vector<std::string>& FakeLink::args() const {
  std::lock_guard lock(mutex_);
  touch();
  // The reference outlives the lock guard, hence the copy outside the state. The next args() call
  // refills the same vector.
  args_ = state_.args;
  return args_;
}

std::unique_ptr<const OutputLink> FakeLink::output() const {
  std::lock_guard lock(mutex_);
  if (!touch().has_output) return nullptr;
  return std::make_unique<FakeOutput>(*this);
}

std::unique_ptr<const MidiLink> FakeLink::midi() const {
  std::lock_guard lock(mutex_);
  if (!touch().has_midi) return nullptr;
  return std::make_unique<FakeMidi>(*this);
}

void FakeLink::run_once(std::function<void()> FakeLinkState::*hook) const {
  std::function<void()> run;
  {
    std::lock_guard lock(mutex_);
    // The hook is taken out before it runs, so a hook that asks for the same thing again finds
    // nothing and does not recurse. It runs after the lock is released because the mutex is not
    // recursive.
    run = std::exchange(state_.*hook, nullptr);
  }
  if (run) run();
}

void FakeLink::refresh_device_lists() const {
  std::lock_guard lock(mutex_);
  ++state_.refreshes;
}

void FakeLink::request_device_refresh() const {
  std::lock_guard lock(mutex_);
  ++state_.refresh_requests;
}

OutputDevices FakeLink::list_output_devices() const {
  // Shares its hook with refresh_midi_devices: whichever list is asked for first uses it up.
  run_once(&FakeLinkState::while_listing);
  std::lock_guard lock(mutex_);
  return touch().devices;
}

std::vector<uint32_t> FakeLink::supported_output_sample_rates(
    const std::optional<std::string>& device) const {
  std::lock_guard lock(mutex_);
  auto it = touch().rates.find(device);
  return it == state_.rates.end() ? std::vector<uint32_t>{} : it->second;
}

std::vector<std::optional<uint32_t>> FakeLink::supported_output_buffer_sizes(
    const std::optional<std::string>& device) const {
  std::lock_guard lock(mutex_);
  auto it = touch().sizes.find(device);
  return it == state_.sizes.end() ? std::vector<std::optional<uint32_t>>{} : it->second;
}

std::vector<std::string> FakeLink::refresh_midi_devices() const {
  run_once(&FakeLinkState::while_listing);
  std::lock_guard lock(mutex_);
  return touch().midi_devices;
}

void FakeLink::filter_midi_channel(std::optional<uint8_t> channel) const {
  std::lock_guard lock(mutex_);
  touch().filtered.push_back(channel);
}

}  // namespace dobrix::testing
