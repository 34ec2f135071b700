#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "framework/core/event.h"
#include "framework/standalone/channel.h"
#include "framework/standalone/midi_channel.h"
#include "framework/standalone/midi_decode.h"
#include "framework/standalone/midi_layer.h"
#include "framework/standalone/options.h"
#include "framework/utils/force_ring.h"
#include "framework/utils/poison_mutex.h"

namespace dobrix::varne_standalone::midi {

// What one plug-in MIDI input port should be connected to.
struct DeviceTarget {
  enum class Kind : std::uint8_t { None, All, Named };

  Kind kind = Kind::None;
  std::string want;  // for Named: a part of the source's name, any case

  static DeviceTarget none() { return {Kind::None, {}}; }
  static DeviceTarget all() { return {Kind::All, {}}; }
  static DeviceTarget named(std::string text) { return {Kind::Named, std::move(text)}; }

  bool operator==(const DeviceTarget&) const = default;
};

// A new target for one port, for the MIDI thread.
struct MidiCmd {
  std::uint8_t port = 0;
  DeviceTarget target;
};

// One decoded message and the plug-in port it arrived on; the audio callback plays it at the
// start of its next block.
struct MidiEvent {
  varne::EventBody body;
  std::uint8_t port = 0;

  bool operator==(const MidiEvent&) const = default;
};

// Events between the MIDI callbacks (and the computer keyboard) and the audio callback. When the
// audio side falls behind, the newest events win.
inline constexpr std::size_t kMidiQueueCapacity = 256;
using MidiQueue = varne::ForceRing<MidiEvent>;
std::shared_ptr<MidiQueue> make_midi_queue();

// Per port: none, "*" (all devices) or the connected device's name.
using CurrentDevices = varne::PoisonMutex<std::vector<std::optional<std::string>>>;

// Replaces one port's entry; ignored past the list or when the lock is poisoned.
void set_current(CurrentDevices& current, std::size_t port, std::optional<std::string> name);

// The channel filter: 0..15, or kOmniFilter. Plain atomic byte, so the audio thread may set it.
using ChannelCell = std::atomic<std::uint8_t>;

// How the rest of the program drives MIDI input; copies share everything.
class MidiController {
 public:
  MidiController(Channel<MidiCmd>::Sender commands, std::shared_ptr<CurrentDevices> current,
                 std::shared_ptr<ChannelCell> channel, std::size_t ports)
      : commands_(std::move(commands)),
        current_(std::move(current)),
        channel_(std::move(channel)),
        ports_(ports) {}

  // Port 0: none → no device, "*" → every device, any other text → the first device whose name
  // contains it. Dropped when the MIDI thread is gone; nothing waits for it to act.
  void set_device(std::optional<std::string_view> name) const;
  // Any port's target.
  void send(MidiCmd command) const;
  // A channel 0..15, or none for every channel; takes effect with the next message. Lock-free.
  void set_channel(std::optional<std::uint8_t> channel) const;

  std::optional<std::string> current_name() const { return current_name_on(0); }
  std::optional<std::string> current_name_on(std::uint8_t port) const;

  std::size_t ports() const { return ports_; }
  ChannelCell& channel_cell() const { return *channel_; }

 private:
  Channel<MidiCmd>::Sender commands_;
  std::shared_ptr<CurrentDevices> current_;
  std::shared_ptr<ChannelCell> channel_;
  std::size_t ports_;
};

// The running MIDI input: its thread owns every connection and reconciles them with the wanted
// devices once a second. Dropping the handle asks the thread to stop; it closes its connections
// and ends by itself, without being waited for: a connection's close can hang on a stuck server,
// and the closing at exit waits for the thread under its deadline.
class MidiInputThread {
 public:
  // Reads `--midi-input` and `--midi-channel`; `ports` is the plug-in's MIDI input port count.
  // A thread that cannot start leaves MIDI input silent.
  static MidiInputThread start(const cli::Options& options, std::size_t ports,
                               std::shared_ptr<MidiQueue> queue, std::shared_ptr<MidiLayer> layer);
  static MidiInputThread start(const cli::Options& options, std::size_t ports,
                               std::shared_ptr<MidiQueue> queue);

  MidiInputThread(MidiInputThread&&) noexcept = default;
  MidiInputThread& operator=(MidiInputThread&&) = delete;
  ~MidiInputThread();

  const MidiController& controller() const { return controller_; }

 private:
  MidiInputThread(std::shared_ptr<std::atomic<bool>> stop, MidiController controller,
                  std::optional<std::thread> thread)
      : stop_(std::move(stop)), controller_(std::move(controller)), thread_(std::move(thread)) {}

  std::shared_ptr<std::atomic<bool>> stop_;
  MidiController controller_;
  std::optional<std::thread> thread_;
};

// The process-wide controller: the first installed wins, later ones are dropped, and it is never
// freed. `global` is a lock-free read, so the audio thread may set the channel through it.
void install_global(MidiController controller);
const MidiController* global();

// The MIDI layer of the program (RtMidi), made on first use and never freed.
std::shared_ptr<MidiLayer> default_midi_layer();

// Stamps in the order looks at the devices begin, process-wide (from 1): a look stores what it
// found only where no look that began later has stored already.
std::uint64_t next_look_stamp();

// Names of the online sources with a name, in their order.
std::vector<std::string> online_names(std::vector<MidiSource> sources);
// The same of the layer's sources, in the layer's order; none when the layer did not
// answer (MidiLayer::try_sources). Every answered listing is also handed to the observer with
// the stamp it took as it began, so that the MIDI thread's passes keep the program's device
// cache current.
std::optional<std::vector<std::string>> look_midi_devices(MidiLayer& layer);
// The same, with no names when the layer did not answer.
std::vector<std::string> enumerate_midi_devices(MidiLayer& layer);
using ListingObserver = std::function<void(
    const MidiLayer& layer, const std::vector<std::string>& names, std::uint64_t stamp)>;
// Replaces the process's one observer (empty: none).
void observe_listings(ListingObserver observer);
std::vector<std::string> enumerate_midi_devices();
// The same list, for the host surface and the settings watcher.
std::vector<std::string> refresh_midi_devices();
// Whether the name is, byte for byte, one of the listed sources.
bool port_present(MidiLayer& layer, std::string_view name);
bool port_present(std::string_view name);

// The "--list-midi" listing: "MIDI inputs", then "  <name>" per source, or "  (none)". A server
// that did not answer is named on `err` (MidiLayer::unreachable).
void list_midi(MidiLayer& layer, std::ostream& out, std::ostream& err);
void list_midi();

}  // namespace dobrix::varne_standalone::midi
