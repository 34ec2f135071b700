/*
 * Keeps the MIDI connections of each plug-in port in step with the device it asks for. A
 * background thread reconciles every slot, then waits up to a second for a command, so it also
 * notices devices that come and go. Each connection's callback filters and decodes incoming bytes
 * and pushes events to a shared queue, without passing through that thread. Controllers send
 * device changes over a command channel, set the channel filter through an atomic cell, and read
 * device names from a locked list that the thread updates.
 */
#include "framework/standalone/midi.h"

#include <algorithm>
#include <chrono>
#include <iostream>
#include <mutex>

#include "framework/standalone/closing_at_exit.h"
#include "framework/standalone/midi_reconcile.h"
#include "framework/standalone/rtmidi_layer.h"
#include "framework/standalone/spawn_named.h"
#include "framework/standalone/thread_names.h"
#include "framework/standalone/unicode_lower.h"
#include "framework/standalone/verbose.h"

namespace dobrix::varne_standalone::midi {

namespace {

constexpr std::string_view kClientName = "varne-standalone";
constexpr std::string_view kInPortName = "varne-standalone-in";
constexpr std::string_view kUnnamed = "<unnamed>";
constexpr std::string_view kAllMark = "*";
// No slot has this index (at most 255 ports, numbered from 0): a command for it only wakes the
// thread, so that a stop does not wait for the next timeout.
constexpr std::uint8_t kWakePort = 255;

// Our input port for one plug-in port: the first keeps the plain name.
std::string in_port_name(std::uint8_t port) {
  // The suffix is one above the index: port 0 gives "varne-standalone-in" and port 1 gives
  // "varne-standalone-in-2".
  if (port == 0) return std::string(kInPortName);
  return std::string(kInPortName) + "-" + std::to_string(unsigned(port) + 1);
}

bool contains_folded(std::string_view name, std::string_view want) {
  // Both sides are lowered, so "key" is found in "USB Keyboard". An empty want is found in every
  // name.
  return unicode_lower(name).find(unicode_lower(want)) != std::string::npos;
}

bool listed(const std::vector<std::string>& names, std::string_view name) {
  // An exact comparison, unlike contains_folded: a name from a listing must match in full.
  return std::find(names.begin(), names.end(), name) != names.end();
}

void say_disconnected(const ReconcileContext& context, const Slot& slot, const std::string& name) {
  if (cli::is_verbose()) {
    context.err << "MIDI input (port " << unsigned(slot.port) << "): disconnected from " << name
                << '\n';
  }
}

// A connection whose client died with its server, or whose source went, counts as absent,
// whatever a listing shows: a source of the same name, on a new server or back on this one,
// needs a new connection.
void drop_lost(Slot& slot, const ReconcileContext& context) {
  std::erase_if(slot.connections, [&](const auto& pair) {
    if (!pair.second->lost()) return false;
    say_disconnected(context, slot, pair.first);
    return true;
  });
}

// Connects port `index` of the client's listing; on success keeps the pair and says so.
bool connect_port(Slot& slot, const ReconcileContext& context, MidiClient& client,
                  std::size_t index, const std::optional<std::string>& port_name) {
  std::unique_ptr<MidiConnection> connection =
      client.connect(index, in_port_name(slot.port),
                     connection_callback(context.channel, context.queue, slot.port));
  // On failure the slot is left as it was, so a later pass can try again.
  if (!connection) return false;
  std::string name = port_name.value_or(std::string(kUnnamed));
  if (cli::is_verbose()) {
    context.err << "MIDI input (port " << unsigned(slot.port) << "): " << name << '\n';
  }
  // The name is what later passes compare with the listing to decide whether this connection
  // stays.
  slot.connections.emplace_back(std::move(name), std::move(connection));
  return true;
}

void reconcile_none(Slot& slot, const ReconcileContext& context) {
  // Each name is reported while the list still holds it; clearing the list then destroys the
  // connections.
  for (const auto& [name, connection] : slot.connections) say_disconnected(context, slot, name);
  slot.connections.clear();
  set_current(context.current, slot.port, std::nullopt);
}

void reconcile_all(Slot& slot, const ReconcileContext& context) {
  // Lost connections go first, so a source that is still listed under the same name is connected
  // anew in this very pass.
  drop_lost(slot, context);
  // A look that was not answered tells nothing: the pass keeps everything else as it is.
  const std::optional<std::vector<std::string>> looked = look_midi_devices(context.layer);
  if (!looked) return;
  const std::vector<std::string>& present = *looked;
  std::erase_if(slot.connections, [&](const auto& pair) {
    if (listed(present, pair.first)) return false;
    say_disconnected(context, slot, pair.first);
    return true;
  });
  for (const std::string& device : present) {
    // The check is by name, so once a device is connected, a second source with the same name in
    // the listing adds no connection.
    const bool connected = std::any_of(slot.connections.begin(), slot.connections.end(),
                                       [&](const auto& pair) { return pair.first == device; });
    if (connected) continue;
    // Each missing device gets a client of its own. If none can be made, only this device is
    // skipped, and the next pass tries it again.
    std::unique_ptr<MidiClient> client = context.layer.create_client(kClientName);
    if (!client) continue;
    const std::vector<std::optional<std::string>> ports = client->input_ports();
    for (std::size_t i = 0; i < ports.size(); ++i) {
      // The index must come from this client's own port list, not from the earlier listing, so the
      // device is found again by name.
      if (ports[i] == device) {
        connect_port(slot, context, *client, i, ports[i]);
        break;
      }
    }
  }
  // The mark says that all devices are wanted, not that one is connected: it is set even when the
  // listing was empty.
  set_current(context.current, slot.port, std::string(kAllMark));
}

void reconcile_named(Slot& slot, const ReconcileContext& context, std::string_view want) {
  drop_lost(slot, context);
  // A look that was not answered tells nothing: the pass keeps everything else as it is.
  const std::optional<std::vector<std::string>> looked = look_midi_devices(context.layer);
  if (!looked) {
    // Without an answer, a slot that still has a connection keeps its reported name; one left
    // empty by drop_lost reports none.
    if (slot.connections.empty()) set_current(context.current, slot.port, std::nullopt);
    return;
  }
  const std::vector<std::string>& present = *looked;
  std::erase_if(slot.connections, [&](const auto& pair) {
    // A connection stays if its source is still listed and still fits the wanted name, which a
    // command may have changed since the last pass.
    if (listed(present, pair.first) && contains_folded(pair.first, want)) return false;
    say_disconnected(context, slot, pair.first);
    return true;
  });
  // Several remain after a switch from all devices: the first one stays, quietly.
  if (slot.connections.size() > 1)
    slot.connections.erase(slot.connections.begin() + 1, slot.connections.end());
  if (!slot.connections.empty()) {
    // The name is stored again on each pass, because a switch from all devices leaves the "*" mark
    // there.
    set_current(context.current, slot.port, slot.connections.front().first);
    return;
  }
  std::unique_ptr<MidiClient> client = context.layer.create_client(kClientName);
  if (!client) {
    set_current(context.current, slot.port, std::nullopt);
    return;
  }
  const std::vector<std::optional<std::string>> ports = client->input_ports();
  // The listing is taken again after the client's port list. A port that the client shows but this
  // look does not count as online is passed over below.
  const std::optional<std::vector<std::string>> online = look_midi_devices(context.layer);
  if (!online) {
    set_current(context.current, slot.port, std::nullopt);
    return;
  }
  for (std::size_t i = 0; i < ports.size(); ++i) {
    if (!ports[i] || !listed(*online, *ports[i]) || !contains_folded(*ports[i], want)) continue;
    // Only the first match is tried in a pass.
    if (connect_port(slot, context, *client, i, ports[i])) {
      set_current(context.current, slot.port, *ports[i]);
      return;
    }
    break;
  }
  // Reached when no port matched or the one attempt failed. Readers see no device until a later
  // pass connects one.
  set_current(context.current, slot.port, std::nullopt);
}

// With -v, the cycles let go unread so far, when there are more than last said.
void say_skipped(const MidiLayer& layer, std::uint64_t& said) {
  const std::uint64_t skipped = layer.skipped_cycles();
  // said holds the last total handled: with 3 stored, a total of 5 is reported once, and nothing
  // more is said until it passes 5.
  if (skipped <= said) return;
  said = skipped;
  if (cli::is_verbose()) {
    std::cerr << "MIDI input: " << skipped << (skipped == 1 ? " process cycle" : " process cycles")
              << " skipped in all, while connections settled\n";
  }
}

void midi_thread(Channel<MidiCmd>::Receiver commands, std::vector<DeviceTarget> targets,
                 std::shared_ptr<MidiLayer> layer, std::shared_ptr<MidiQueue> queue,
                 std::shared_ptr<std::atomic<bool>> stop, std::shared_ptr<CurrentDevices> current,
                 std::shared_ptr<ChannelCell> channel) {
  std::vector<Slot> slots(targets.size());
  for (std::size_t i = 0; i < slots.size(); ++i) {
    slots[i].target = std::move(targets[i]);
    // A slot's index is its port number, which is how a command finds its slot below.
    slots[i].port = std::uint8_t(i);
  }
  // The context refers to the layer and the device list without owning them; this function's
  // shared pointers keep both alive for the whole loop.
  const ReconcileContext context{*layer, *current, std::move(queue), std::move(channel), std::cerr};
  std::uint64_t skipped = 0;
  while (!stop->load()) {
    for (Slot& slot : slots) reconcile(slot, context);
    say_skipped(*layer, skipped);
    // Checked again after the pass, which may take a while, so a stop set meanwhile does not lead
    // into another wait.
    if (stop->load()) break;
    // A timeout is no error: it starts the next pass, which looks for changed devices. A command
    // ends the wait early, and each one is followed by a full pass.
    auto received = commands.recv_for(std::chrono::seconds(1));
    if (received.status == Channel<MidiCmd>::RecvStatus::Disconnected) break;
    if (received.value && received.value->port < slots.size()) {
      slots[received.value->port].target = std::move(received.value->target);
    }
  }
}

std::atomic<const MidiController*> g_controller{nullptr};

}  // namespace

std::shared_ptr<MidiQueue> make_midi_queue() {
  return std::make_shared<MidiQueue>(kMidiQueueCapacity);
}

void set_current(CurrentDevices& current, std::size_t port, std::optional<std::string> name) {
  auto guard = current.lock();
  // A port beyond the list, or a lock that yields nothing, leaves the list unchanged.
  if (!guard || port >= guard->size()) return;
  (*guard)[port] = std::move(name);
}

void MidiController::set_device(std::optional<std::string_view> name) const {
  // No name disconnects, "*" takes all devices, and other text is matched as part of a device
  // name. The command is for port 0.
  DeviceTarget target = !name               ? DeviceTarget::none()
                        : *name == kAllMark ? DeviceTarget::all()
                                            : DeviceTarget::named(std::string(*name));
  send({0, std::move(target)});
}

void MidiController::send(MidiCmd command) const { commands_.send(std::move(command)); }

void MidiController::set_channel(std::optional<std::uint8_t> channel) const {
  // Relaxed order is enough, since the filter is a single value that announces no other data. The
  // next message received reads it, with no reconnection needed.
  channel_->store(channel.value_or(kOmniFilter), std::memory_order_relaxed);
}

std::optional<std::string> MidiController::current_name_on(std::uint8_t port) const {
  auto guard = current_->lock();
  // An unknown port gives the same answer as a port with no device.
  if (!guard || port >= guard->size()) return std::nullopt;
  return (*guard)[port];
}

MidiInputThread MidiInputThread::start(const cli::Options& options, std::size_t ports,
                                       std::shared_ptr<MidiQueue> queue) {
  return start(options, ports, std::move(queue), default_midi_layer());
}

MidiInputThread MidiInputThread::start(const cli::Options& options, std::size_t ports,
                                       std::shared_ptr<MidiQueue> queue,
                                       std::shared_ptr<MidiLayer> layer) {
  auto stop = std::make_shared<std::atomic<bool>>(false);
  // There is at least one slot, even for a plug-in that reports no ports, so targets[0] below
  // exists.
  const std::size_t count = std::max<std::size_t>(ports, 1);
  auto current = std::make_shared<CurrentDevices>(std::vector<std::optional<std::string>>(count));

  std::uint8_t filter = kOmniFilter;
  if (options.midi_channel) {
    const std::optional<MidiChannel> parsed = MidiChannel::parse(*options.midi_channel);
    // The filter leaves its omni default only for a valid single channel; both "omni" and
    // unreadable text listen on every channel.
    if (parsed && !parsed->omni) filter = parsed->channel;
    if (!parsed && cli::is_verbose()) {
      std::cerr << "MIDI channel '" << *options.midi_channel
                << "' is not `omni` or a channel 1-16: listening on every channel\n";
    }
  }
  auto channel = std::make_shared<ChannelCell>(filter);
  auto [sender, receiver] = Channel<MidiCmd>::open();

  const std::vector<std::string>& names = options.midi_input;
  if (names.size() > count) {
    std::cerr << "(--midi-input: " << names.size() << " devices given but the plugin has " << count
              << " MIDI input port(s); ignoring the extra device(s))\n";
  }
  // Ports without a name stay unconnected: two names for three ports leave port 2 with none. With
  // no names at all, port 0 takes every device and the others none.
  std::vector<DeviceTarget> targets(count, DeviceTarget::none());
  if (names.empty()) {
    targets[0] = DeviceTarget::all();
  } else {
    for (std::size_t i = 0; i < std::min(names.size(), count); ++i) {
      targets[i] = DeviceTarget::named(names[i]);
    }
  }

  // Readers see the all-devices mark at once, before the thread's first pass.
  if (names.empty()) set_current(*current, 0, std::string(kAllMark));
  // At exit the thread ends after its pass, closing its connections; it is waited for until its
  // body and everything it holds are gone.
  auto closing =
      std::make_shared<closing_at_exit::UntilEnd>([closer = receiver.closer()] { closer.close(); });
  // stop, current and channel are copied into the thread's body because the controller and the
  // returned object share them; the rest is moved in. If no thread results, the object is still
  // returned, and its destructor allows for that.
  std::optional<std::thread> thread = spawn_named(
      std::string(kMidiThreadName),
      [receiver = std::make_shared<Channel<MidiCmd>::Receiver>(std::move(receiver)),
       targets = std::move(targets), layer = std::move(layer), queue = std::move(queue), stop,
       current, channel, closing = std::move(closing)]() mutable {
        midi_thread(std::move(*receiver), std::move(targets), std::move(layer), std::move(queue),
                    std::move(stop), std::move(current), std::move(channel));
      });

  MidiController controller(std::move(sender), std::move(current), std::move(channel), count);
  return MidiInputThread(std::move(stop), std::move(controller), std::move(thread));
}

MidiInputThread::~MidiInputThread() {
  if (!stop_) return;  // moved from
  // The flag is set before the wake command, so a thread woken by it finds the stop already there.
  stop_->store(true);
  controller_.send({kWakePort, DeviceTarget::none()});
  // Detached rather than joined, so the destructor does not wait for a pass to end. The thread's
  // own shared pointers keep what it uses alive.
  if (thread_ && thread_->joinable()) thread_->detach();
}

void install_global(MidiController controller) {
  auto* fresh = new MidiController(std::move(controller));
  const MidiController* expected = nullptr;
  // The first controller installed stays for the life of the process, so a pointer from global()
  // remains valid. A later one is deleted without being seen.
  if (!g_controller.compare_exchange_strong(expected, fresh)) delete fresh;
}

// Acquire order makes the controller's contents visible along with its pointer. The result is null
// until one is installed.
const MidiController* global() { return g_controller.load(std::memory_order_acquire); }

std::shared_ptr<MidiLayer> default_midi_layer() {
  // Never freed: detached users may still hold it while the process exits.
  static auto* layer = new std::shared_ptr<MidiLayer>(std::make_shared<RtMidiLayer>());
  return *layer;
}

namespace {

struct ListingWatch {
  std::mutex mutex;
  ListingObserver observer;
};

// Never freed: the MIDI thread may list while the process exits.
ListingWatch& listing_watch() {
  static auto* watch = new ListingWatch;
  return *watch;
}

}  // namespace

void observe_listings(ListingObserver observer) {
  ListingWatch& watch = listing_watch();
  std::lock_guard lock(watch.mutex);
  // There is one observer at a time: a new one replaces the last, and an empty one ends the
  // reports.
  watch.observer = std::move(observer);
}

std::uint64_t next_look_stamp() {
  static std::atomic<std::uint64_t> last{0};
  // fetch_add returns the value before the addition, so the first stamp is 1 and no two callers
  // get the same one.
  return last.fetch_add(1) + 1;
}

std::vector<std::string> online_names(std::vector<MidiSource> sources) {
  std::vector<std::string> names;
  for (MidiSource& source : sources) {
    // Sources that are offline or have no name are left out; the order is kept, and so are
    // repeated names.
    if (source.online && !source.name.empty()) names.push_back(std::move(source.name));
  }
  return names;
}

std::optional<std::vector<std::string>> look_midi_devices(MidiLayer& layer) {
  // The stamp is taken before the look, so an observer can order looks by their start: if look 5
  // reports before look 4, the older result can be recognised.
  const std::uint64_t stamp = next_look_stamp();
  std::optional<std::vector<MidiSource>> sources = layer.try_sources();
  // An unanswered look is not reported to the observer, which would otherwise take it for an empty
  // listing.
  if (!sources) return std::nullopt;
  const std::vector<std::string> names = online_names(std::move(*sources));
  ListingObserver observer;
  {
    ListingWatch& watch = listing_watch();
    std::lock_guard lock(watch.mutex);
    // Copied under the lock and called outside it, so an observer may itself call observe_listings
    // without a deadlock, and a slow one does not hold up others.
    observer = watch.observer;
  }
  if (observer) observer(layer, names, stamp);
  return names;
}

std::vector<std::string> enumerate_midi_devices(MidiLayer& layer) {
  // A look without an answer becomes an empty list here; callers that must tell the two apart use
  // look_midi_devices.
  return look_midi_devices(layer).value_or(std::vector<std::string>{});
}

std::vector<std::string> enumerate_midi_devices() {
  return enumerate_midi_devices(*default_midi_layer());
}

std::vector<std::string> refresh_midi_devices() { return enumerate_midi_devices(); }

bool port_present(MidiLayer& layer, std::string_view name) {
  // Also false when the look was not answered.
  return listed(enumerate_midi_devices(layer), name);
}

bool port_present(std::string_view name) { return port_present(*default_midi_layer(), name); }

void list_midi(MidiLayer& layer, std::ostream& out, std::ostream& err) {
  out << "MIDI inputs\n";
  // A server that did not answer is named, and what the other services gave is still listed.
  const std::vector<std::string> names = online_names(layer.sources());
  if (const std::optional<std::string> problem = layer.unreachable()) err << *problem << '\n';
  if (names.empty()) out << "  (none)\n";
  for (const std::string& name : names) out << "  " << name << '\n';
}

void list_midi() { list_midi(*default_midi_layer(), std::cout, std::cerr); }

void reconcile(Slot& slot, const ReconcileContext& context) {
  // Each branch compares the slot with its target and changes what differs, so it can be repeated
  // on every pass.
  switch (slot.target.kind) {
    case DeviceTarget::Kind::None:
      reconcile_none(slot, context);
      break;
    case DeviceTarget::Kind::All:
      reconcile_all(slot, context);
      break;
    case DeviceTarget::Kind::Named:
      reconcile_named(slot, context, slot.target.want);
      break;
  }
}

MidiBytesCallback connection_callback(std::shared_ptr<ChannelCell> channel,
                                      std::shared_ptr<MidiQueue> queue, std::uint8_t port) {
  // The callback shares ownership of the filter cell and the queue, so both last as long as the
  // connection holds it.
  return [channel = std::move(channel), queue = std::move(queue),
          port](std::span<const std::uint8_t> bytes) {
    if (!passes_filter(bytes, channel->load(std::memory_order_relaxed))) return;
    // Bytes that do not decode are dropped. The port travels with the event, since every port
    // feeds the same queue.
    if (std::optional<varne::EventBody> body = decode_midi(bytes)) {
      queue->force_push(MidiEvent{*body, port});
    }
  };
}

}  // namespace dobrix::varne_standalone::midi
