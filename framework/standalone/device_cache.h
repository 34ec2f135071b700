#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "framework/standalone/audio_layer.h"
#include "framework/standalone/device_snapshot.h"
#include "framework/standalone/midi_layer.h"

namespace dobrix::varne_standalone {

// The one source of the device lists the menus and the editor show: the audio outputs with their
// default, sample rates, buffer sizes and channel counts, the audio inputs and the MIDI sources.
// Filled off the calling thread (a background refresh) or by a thread that may wait (the settings
// watcher's pass), so that drawing a list never waits on the device layers; readers get what the
// last look found, and nothing before the first look ended. Copies share one cache.
class DeviceCache {
 public:
  // An empty cache, with a refresh started. Without a MIDI layer the MIDI list stays empty; with
  // one, every listing of that layer made elsewhere (the MIDI thread's passes) also refreshes it.
  explicit DeviceCache(std::shared_ptr<AudioHost> host, std::shared_ptr<MidiLayer> midi = nullptr);

  // Starts one background refresh unless one is running already.
  void refresh_async();
  // A background refresh, unless one runs or began within the last second: for a list that is
  // open and asks every frame.
  void request_refresh();
  // Looks at the devices on the calling thread, which may wait on them.
  void refresh_now();

  // Copies of the cached lists; empty until the first look ended. Never enumerate.
  std::vector<std::string> outputs() const;
  std::vector<std::string> inputs() const;
  DeviceList output_list() const;
  std::vector<std::string> midi_sources() const;
  // The capabilities of the named output device (none: the default one); when it was not seen,
  // those of no device: every candidate rate and buffer size.
  std::vector<std::uint32_t> sample_rates(const std::optional<std::string>& device) const;
  std::vector<std::optional<std::uint32_t>> buffer_sizes(
      const std::optional<std::string>& device) const;
  DeviceSnapshot snapshot() const;

  // Whether a background refresh is running now.
  bool refreshing() const;

 private:
  using Clock = std::chrono::steady_clock;

  struct Shared {
    std::shared_ptr<AudioHost> host;
    std::shared_ptr<MidiLayer> midi;
    mutable std::mutex mutex;
    DeviceSnapshot names;
    // The stamps (midi::next_look_stamp) of the looks whose audio lists and MIDI list are stored.
    std::uint64_t audio_stamp = 0;
    std::uint64_t midi_stamp = 0;
    std::atomic<bool> refreshing{false};
    std::atomic<Clock::rep> last_start{0};  // when the last refresh began; 0: never
  };

  // Looks at both layers without holding the lock, then stores what it found under it, each part
  // only when no look that began later stored it already. A device list that fails keeps the
  // audio lists of the last look, and a MIDI look that was not answered its MIDI list.
  static void fill(Shared& shared);
  const OutputCapabilities* capabilities_locked(const std::optional<std::string>& device) const;

  std::shared_ptr<Shared> shared_;
};

}  // namespace dobrix::varne_standalone
