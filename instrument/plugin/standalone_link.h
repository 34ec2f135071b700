#pragma once

// The standalone program's reach into the instrument. The plug-in library never links the
// standalone host, so what only the program has (its arguments, its audio and MIDI controllers,
// its device lists and the MIDI channel filter) comes through one process-wide link that the
// program installs before it starts. Without a link (the plug-in build, most tests) the
// standalone-only steps are skipped.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <string>
#include <vector>

namespace dobrix {

// The standalone's output controller. Setters send a command to the worker that owns the stream
// or store a shared cell; none of them waits.
class OutputLink {
 public:
  virtual ~OutputLink() = default;
  // None: the default device, or a name that cannot be read.
  virtual std::optional<std::string> current_name() const = 0;
  virtual void set_device(std::optional<std::string> name) const = 0;
  virtual uint32_t sample_rate() const = 0;
  virtual void set_sample_rate(uint32_t rate) const = 0;
  // None: the device's default buffer.
  virtual std::optional<uint32_t> buffer_size() const = 0;
  virtual void set_buffer_size(std::optional<uint32_t> frames) const = 0;
  virtual std::size_t device_channels() const = 0;
  virtual uint32_t left_channel() const = 0;
  virtual uint32_t right_channel() const = 0;
  // A pair of this channel and the other current one; callers clamp to the device first.
  virtual void set_left_channel(uint32_t channel) const = 0;
  virtual void set_right_channel(uint32_t channel) const = 0;
  // The pair (left, right); the route word holds left below 32768 and right below 65536.
  virtual void set_channel_route(uint32_t left, uint32_t right) const = 0;
};

// The standalone's MIDI input controller (its first port).
class MidiLink {
 public:
  virtual ~MidiLink() = default;
  // None, "*" (every device) or the connected device's name.
  virtual std::optional<std::string> current_name() const = 0;
  // None: no device; "*": every device; else the first device whose name contains the text.
  virtual void set_device(std::optional<std::string> name) const = 0;
  // A channel 0..15, or none for every channel.
  virtual void set_channel(std::optional<uint8_t> channel) const = 0;
};

// The output devices: the system default's name when known, and every device's name.
struct OutputDevices {
  std::optional<std::string> default_name;
  std::vector<std::string> names;

  bool operator==(const OutputDevices&) const = default;
};

class StandaloneLink {
 public:
  virtual ~StandaloneLink() = default;

  // The program's arguments, without its name.
  virtual const std::vector<std::string>& args() const = 0;
  // The process-wide controllers, asked afresh on every call: none until the program has started
  // its audio output (its MIDI input).
  virtual std::unique_ptr<const OutputLink> output() const = 0;
  virtual std::unique_ptr<const MidiLink> midi() const = 0;

  // Device lists, as the program's device cache last saw them: these never wait on the device
  // layers, so the editor may ask every frame.
  virtual OutputDevices list_output_devices() const = 0;
  // The candidate rates the named output device (none: the default one) supports, ascending.
  virtual std::vector<uint32_t> supported_output_sample_rates(
      const std::optional<std::string>& device) const = 0;
  // None (the device default) first, then the candidate sizes the device allows.
  virtual std::vector<std::optional<uint32_t>> supported_output_buffer_sizes(
      const std::optional<std::string>& device) const = 0;
  virtual std::vector<std::string> refresh_midi_devices() const = 0;
  // Looks at the devices now, on the calling thread, and keeps what it finds for the lists above
  // (the settings watcher's pass).
  virtual void refresh_device_lists() const {}
  // Asks for a look in the background, at most once a second (a list open in the editor).
  virtual void request_device_refresh() const {}

  // The MIDI input's channel filter, set from the audio thread: no lock, no allocation.
  virtual void filter_midi_channel(std::optional<uint8_t> channel) const = 0;
};

// Installs the process's link (null removes it). The link must outlive every use: the program's
// lives until the process ends. A change waits for the holds on the link in use (see below), so
// that a link of shorter life, as in tests, may go once its removal returns.
void install_standalone_link(const StandaloneLink* link);
// Keeps the installed link in place while the returned lock lives: for threads that outlive the
// scope that installed it (the settings watcher's passes). Never on the audio thread.
std::shared_lock<std::shared_mutex> hold_standalone_link();
// The installed link, in one atomic load; null without one.
const StandaloneLink* standalone_link();

}  // namespace dobrix
