#pragma once

// A standalone link for tests: controllers, device lists and arguments as the test sets them.
// Setters act at once (as a worker that has caught up) and are recorded in order as text:
// "output.set_device(USB)", "output.route(2,3)", "midi.set_device(*)", "midi.set_channel(all)".
// Safe to call from any thread; every call checks that its thread does not hold the settings
// file lock.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "instrument/plugin/standalone_link.h"

namespace dobrix::testing {

struct FakeLinkState {
  std::vector<std::string> args;
  bool has_output = true;
  bool has_midi = true;

  OutputDevices devices;
  // By device name (none: the default device); a device not in the map offers nothing.
  std::map<std::optional<std::string>, std::vector<uint32_t>> rates;
  std::map<std::optional<std::string>, std::vector<std::optional<uint32_t>>> sizes;
  std::vector<std::string> midi_devices;
  // Runs once, outside the fake's lock, when the next device list is asked (then cleared): what
  // happens elsewhere while a watcher pass lists the devices.
  std::function<void()> while_listing;
  // The same when a controller's current device is next read: what happens elsewhere between a
  // watcher pass's check and its apply.
  std::function<void()> while_reading_current;
  int refreshes = 0;         // refresh_device_lists calls
  int refresh_requests = 0;  // request_device_refresh calls

  // The output controller's cells.
  std::optional<std::string> output_device;
  uint32_t sample_rate = 48000;
  std::optional<uint32_t> buffer;
  std::size_t channels = 2;
  uint32_t left = 0;
  uint32_t right = 1;

  // The MIDI controller's port 0 and filter.
  std::optional<std::string> midi_device;
  std::optional<uint8_t> midi_channel;

  // What the audio thread's channel filter was handed.
  std::vector<std::optional<uint8_t>> filtered;

  std::vector<std::string> calls;
  int asked = 0;            // calls of any kind, questions included
  int under_file_lock = 0;  // calls made while the caller held the settings file lock
};

class FakeLink final : public StandaloneLink {
 public:
  // Runs `f` on the state under the fake's lock.
  template <class F>
  decltype(auto) with(F&& f) const {
    std::lock_guard lock(mutex_);
    return f(state_);
  }
  FakeLinkState state() const {
    return with([](FakeLinkState& s) { return s; });
  }
  std::vector<std::string> take_calls() const;

  const std::vector<std::string>& args() const override;
  std::unique_ptr<const OutputLink> output() const override;
  std::unique_ptr<const MidiLink> midi() const override;
  OutputDevices list_output_devices() const override;
  std::vector<uint32_t> supported_output_sample_rates(
      const std::optional<std::string>& device) const override;
  std::vector<std::optional<uint32_t>> supported_output_buffer_sizes(
      const std::optional<std::string>& device) const override;
  std::vector<std::string> refresh_midi_devices() const override;
  void refresh_device_lists() const override;
  void request_device_refresh() const override;
  void filter_midi_channel(std::optional<uint8_t> channel) const override;

  // Runs the hook once, outside the lock, and clears it.
  void run_once(std::function<void()> FakeLinkState::*hook) const;

  // Runs `f` on the state under the lock as one call of the fake: counted, and checked for the
  // file lock. The controllers' fakes answer through it.
  template <class F>
  decltype(auto) answer(F&& f) const {
    std::lock_guard lock(mutex_);
    return f(touch());
  }

 private:
  FakeLinkState& touch() const;

  mutable std::mutex mutex_;
  mutable FakeLinkState state_;
  // Kept apart from the state so that args() can hand out a reference.
  mutable std::vector<std::string> args_;
};

// Installs a link for the life of the guard, then removes it.
class LinkInstalled {
 public:
  explicit LinkInstalled(const StandaloneLink& link) { install_standalone_link(&link); }
  ~LinkInstalled() { install_standalone_link(nullptr); }
  LinkInstalled(const LinkInstalled&) = delete;
  LinkInstalled& operator=(const LinkInstalled&) = delete;
};

// "none" or the text.
std::string name_or_none(const std::optional<std::string>& name);

}  // namespace dobrix::testing
