/*
 * Keeps the last known device lists in one shared block: looks at the layers run without its
 * mutex, and readers copy the result out under it. A look draws a stamp, gathers the audio and
 * MIDI parts, then stores each part only if its stamp is newer than the one stored with it. Looks
 * run on a detached thread or, through refresh_now, on the caller's. MIDI listings made elsewhere
 * arrive through an observer and go by the same stamps.
 */
#include "framework/standalone/device_cache.h"

#include <system_error>
#include <thread>

#include "framework/standalone/devices.h"
#include "framework/standalone/midi.h"

namespace dobrix::varne_standalone {

namespace {

constexpr auto kListOpenPeriod = std::chrono::seconds(1);

// With a null device the rates and sizes are the full candidate lists and the channel count stays
// 0.
OutputCapabilities capabilities_of(std::optional<std::string> name, const AudioDevice* device) {
  OutputCapabilities caps;
  caps.device = std::move(name);
  caps.sample_rates = output_sample_rates_of(device);
  caps.buffer_sizes = output_buffer_sizes_of(device);
  if (device) {
    if (const auto config = device->default_output_config())
      caps.channels = config.value().channels;
  }
  return caps;
}

// The audio part of one look, from one device list; none when the list failed.
std::optional<DeviceSnapshot> look_at_audio(AudioHost& host) {
  // A failed list returns before anything is gathered, so fill keeps the old outputs, inputs and
  // capabilities together.
  const auto all = host.devices();
  if (!all) return std::nullopt;
  DeviceSnapshot look;
  const DevicePtr def_out = host.default_output_device();
  const DevicePtr def_in = host.default_input_device();
  if (def_out) look.outputs.default_name = def_out->name();
  // The nameless entry is pushed even when there is no default device, so a query without a name
  // finds it after any successful look. A listed default device gets a second entry under its own
  // name.
  look.capabilities.push_back(capabilities_of(std::nullopt, def_out.get()));
  for (const DevicePtr& d : all.value()) {
    if (!d) continue;
    std::optional<std::string> name = d->name();
    if (!name) continue;
    if (d->can_output()) {
      // Copied, not moved: a device that works both ways still needs its name for the inputs
      // below.
      look.outputs.names.push_back(*name);
      look.capabilities.push_back(capabilities_of(*name, d.get()));
    }
    if (d->can_input()) look.inputs.push_back(std::move(*name));
  }
  return look;
}

}  // namespace

DeviceCache::DeviceCache(std::shared_ptr<AudioHost> host, std::shared_ptr<MidiLayer> midi)
    : shared_(std::make_shared<Shared>()) {
  shared_->host = std::move(host);
  shared_->midi = std::move(midi);
  if (shared_->midi) {
    // Listings of this cache's MIDI layer made elsewhere (the MIDI thread's passes) refresh it.
    midi::observe_listings(
        [weak = std::weak_ptr<Shared>(shared_)](
            const MidiLayer& layer, const std::vector<std::string>& names, std::uint64_t stamp) {
          // The observer holds only a weak reference, so it does not keep the state alive; once
          // the last cache copy and any running refresh are gone, it does nothing. Listings of
          // another MIDI layer are told apart by address.
          const std::shared_ptr<Shared> shared = weak.lock();
          if (!shared || &layer != shared->midi.get()) return;
          std::lock_guard lock(shared->mutex);
          if (stamp <= shared->midi_stamp) return;
          shared->names.midi_sources = names;
          shared->midi_stamp = stamp;
        });
  }
  // Comes last because the new thread reads host and midi without the lock; neither is written
  // after this point.
  refresh_async();
}

void DeviceCache::fill(Shared& shared) {
  shared.last_start.store(Clock::now().time_since_epoch().count());
  // Drawn before looking, so it orders looks by when they began. If a slow look holds stamp 4 and
  // one with stamp 5 stores first, the slow one fails the test against 5 below and its older lists
  // are dropped.
  const std::uint64_t stamp = midi::next_look_stamp();
  std::optional<DeviceSnapshot> audio = look_at_audio(*shared.host);
  std::optional<std::vector<std::string>> midi;
  if (shared.midi) midi = midi::look_midi_devices(*shared.midi);
  std::lock_guard lock(shared.mutex);
  // A look that began later and ended first (the watcher's, a background fill, a MIDI pass's
  // listing) has stored newer lists.
  if (audio && stamp > shared.audio_stamp) {
    // These three are replaced under one stamp, so the capabilities match the names of the same
    // look.
    shared.names.outputs = std::move(audio->outputs);
    shared.names.inputs = std::move(audio->inputs);
    shared.names.capabilities = std::move(audio->capabilities);
    shared.audio_stamp = stamp;
  }
  if (midi && stamp > shared.midi_stamp) {
    shared.names.midi_sources = std::move(*midi);
    shared.midi_stamp = stamp;
  }
  // Set when a look ends, even if neither part was stored; a listing from the observer does not
  // set it.
  shared.names.warm = true;
}

void DeviceCache::refresh_async() {
  // The exchange tests and sets in one step, so of two simultaneous callers only one starts a
  // thread. refresh_now does not use this flag and may overlap; the stamps settle which lists
  // stay.
  if (shared_->refreshing.exchange(true)) return;
  // The thread holds the shared state, so it may outlive every copy of the cache.
  try {
    std::thread([shared = shared_] {
      fill(*shared);
      shared->refreshing.store(false);
    }).detach();
  } catch (const std::system_error&) {
    // No thread started, so nothing else would clear the flag, and each later refresh would return
    // early.
    shared_->refreshing.store(false);
  }
}

void DeviceCache::request_refresh() {
  const Clock::rep last = shared_->last_start.load();
  // Measured from the start of the last look, refresh_now included: after a start at 10.0 s, a
  // call at 10.6 s returns here and one at 11.0 s goes on.
  if (last != 0 && Clock::now() - Clock::time_point(Clock::duration(last)) < kListOpenPeriod) {
    return;
  }
  refresh_async();
}

void DeviceCache::refresh_now() { fill(*shared_); }

std::vector<std::string> DeviceCache::outputs() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->names.outputs.names;
}

std::vector<std::string> DeviceCache::inputs() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->names.inputs;
}

DeviceList DeviceCache::output_list() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->names.outputs;
}

std::vector<std::string> DeviceCache::midi_sources() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->names.midi_sources;
}

// The caller must hold the mutex and finish with the pointer before releasing it, since a later
// fill replaces the vector it points into. An empty name matches only the nameless default entry.
const OutputCapabilities* DeviceCache::capabilities_locked(
    const std::optional<std::string>& device) const {
  for (const OutputCapabilities& caps : shared_->names.capabilities) {
    if (caps.device == device) return &caps;
  }
  return nullptr;
}

std::vector<std::uint32_t> DeviceCache::sample_rates(
    const std::optional<std::string>& device) const {
  std::lock_guard lock(shared_->mutex);
  if (const OutputCapabilities* caps = capabilities_locked(device)) return caps->sample_rates;
  return output_sample_rates_of(nullptr);
}

std::vector<std::optional<std::uint32_t>> DeviceCache::buffer_sizes(
    const std::optional<std::string>& device) const {
  std::lock_guard lock(shared_->mutex);
  if (const OutputCapabilities* caps = capabilities_locked(device)) return caps->buffer_sizes;
  return output_buffer_sizes_of(nullptr);
}

DeviceSnapshot DeviceCache::snapshot() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->names;
}

bool DeviceCache::refreshing() const { return shared_->refreshing.load(); }

}  // namespace dobrix::varne_standalone
