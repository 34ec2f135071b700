/*
 * Carries the editor's questions and commands to whatever can answer them. Parameter edits,
 * transport and resizing go to the context's bridge, glides to mailboxes in the shared parameters,
 * and remembered choices to the settings file. Audio and MIDI go through the standalone link,
 * which is looked up again on each call because the link or its controllers may be absent. In that
 * case getters return fixed fallbacks and setters do nothing. Applying a device and remembering it
 * are separate methods, so a caller that wants both calls both.
 */
#include "instrument/plugin/varne_host.h"

#include <memory>
#include <stdexcept>

#include "instrument/plugin/channel_filter.h"
#include "instrument/plugin/standalone_audio_bridge.h"
#include "instrument/plugin/standalone_link.h"
#include "instrument/plugin/standalone_prefs.h"

namespace dobrix {
namespace {

using standalone_audio::bridge::clamp_channel;

// Null either when there is no link, as in the plug-in build, or when the link has no output
// controller yet. The caller owns the handle and here keeps it for one call only.
std::unique_ptr<const OutputLink> output() {
  const StandaloneLink* link = standalone_link();
  return link ? link->output() : nullptr;
}

// Null for the same two reasons, but checked separately: audio and MIDI need not be present
// together.
std::unique_ptr<const MidiLink> midi() {
  const StandaloneLink* link = standalone_link();
  return link ? link->midi() : nullptr;
}

// A device list is asked every frame while its menu is open: the answer comes from the
// program's device cache, and the ask starts a background look at most once a second.
const StandaloneLink* link_for_list() {
  const StandaloneLink* link = standalone_link();
  if (link) link->request_device_refresh();
  return link;
}

}  // namespace

// Returns a reference into the context's parameters, valid only as long as they are.
const DobrixParams::Entry& VarneHost::entry(ParamKey key) const {
  const DobrixParams& params = *context_.params;
  // DobrixParams::param would fail with the map's own text; the editor's frame guard reports
  // this one.
  if (!params.index_of.contains(key.id())) throw std::out_of_range("no entry found for key");
  return params.param(key);
}

// Reads the parameter itself, so a value just sent by set_plain shows only once the bridge has
// applied it.
double VarneHost::plain(ParamKey key) { return entry(key).param.plain(); }

// The bridge takes normalized values, so a cutoff of 632.455532 is sent as 0.5. The lookup comes
// first: an unknown key throws before anything reaches the bridge.
void VarneHost::set_plain(ParamKey key, double value) {
  const double normalized = entry(key).param.info().range.normalize(value);
  context_.bridge->set_param(key.id(), normalized);
}

// Opens the gesture that end closes, with the set_plain calls in between.
void VarneHost::begin(ParamKey key) { context_.bridge->begin_edit(key.id()); }

void VarneHost::end(ParamKey key) { context_.bridge->end_edit(key.id()); }

// Zero stands for no transport, so callers need no separate check.
float VarneHost::host_bpm() {
  const std::optional<varne::TransportInfo> transport = context_.bridge->transport();
  return transport ? float(transport->tempo) : 0.0f;
}

bool VarneHost::host_playing() {
  const std::optional<varne::TransportInfo> transport = context_.bridge->transport();
  return transport && transport->playing;
}

void VarneHost::set_editor_size(uint32_t width, uint32_t height) {
  context_.bridge->request_resize(width, height);
}

bool VarneHost::midi_input_available() { return midi() != nullptr; }

// Asks the link, not the controller, so devices are listed even before MIDI has started.
std::vector<std::string> VarneHost::midi_devices() {
  const StandaloneLink* link = link_for_list();
  return link ? link->refresh_midi_devices() : std::vector<std::string>{};
}

std::optional<std::string> VarneHost::midi_device() {
  std::unique_ptr<const MidiLink> m = midi();
  return m ? m->current_name() : std::nullopt;
}

void VarneHost::set_midi_device(const std::optional<std::string>& name) {
  if (std::unique_ptr<const MidiLink> m = midi()) {
    // The lambda holds the controller and the name by reference, so it may run only before this
    // method returns.
    standalone_prefs::choose([&] { m->set_device(name); });
  }
}

void VarneHost::set_midi_channel(uint8_t channel) {
  // The filter turns 1 to 16 into 0 to 15 and 0 into all channels.
  if (std::unique_ptr<const MidiLink> m = midi()) m->set_channel(kit_channel_filter(channel));
}

bool VarneHost::audio_output_available() { return output() != nullptr; }

std::vector<std::string> VarneHost::audio_devices() {
  const StandaloneLink* link = link_for_list();
  return link ? link->list_output_devices().names : std::vector<std::string>{};
}

std::optional<std::string> VarneHost::audio_device() {
  std::unique_ptr<const OutputLink> out = output();
  return out ? out->current_name() : std::nullopt;
}

void VarneHost::set_audio_device(const std::optional<std::string>& name) {
  if (std::unique_ptr<const OutputLink> out = output()) {
    standalone_prefs::choose([&] { out->set_device(name); });
  }
}

uint32_t VarneHost::audio_sample_rate() {
  std::unique_ptr<const OutputLink> out = output();
  // The fallback rate for when there is no output controller to ask.
  return out ? out->sample_rate() : 48000;
}

void VarneHost::set_audio_sample_rate(uint32_t rate) {
  if (std::unique_ptr<const OutputLink> out = output()) out->set_sample_rate(rate);
}

std::vector<uint32_t> VarneHost::audio_sample_rates() {
  // Called only for the refresh it requests; the bridge helper finds the link on its own.
  link_for_list();
  return standalone_audio::bridge::sample_rates();
}

std::optional<uint32_t> VarneHost::audio_buffer_size() {
  std::unique_ptr<const OutputLink> out = output();
  return out ? out->buffer_size() : std::nullopt;
}

void VarneHost::set_audio_buffer_size(std::optional<uint32_t> frames) {
  standalone_audio::bridge::set_buffer_size(frames);
}

std::vector<std::optional<uint32_t>> VarneHost::audio_buffer_sizes() {
  // As above, only the refresh matters here. Without a link the helper still returns one entry,
  // the empty default.
  link_for_list();
  return standalone_audio::bridge::buffer_sizes();
}

std::size_t VarneHost::audio_device_channels() {
  std::unique_ptr<const OutputLink> out = output();
  // Two channels match the fallback route of left 0 and right 1.
  return out ? out->device_channels() : 2;
}

std::size_t VarneHost::audio_left_channel() {
  std::unique_ptr<const OutputLink> out = output();
  // The stored index may be too high for the current device: 5 on a two-channel device reads as 1.
  // Only the answer is held; the controller keeps its value.
  return out ? clamp_channel(out->left_channel(), out->device_channels()) : 0;
}

void VarneHost::set_audio_left_channel(std::size_t channel) {
  if (std::unique_ptr<const OutputLink> out = output()) {
    // Held before sending, so the controller never gets an index past the device from here: 7 on
    // two channels becomes 1.
    out->set_left_channel(clamp_channel(channel, out->device_channels()));
  }
}

std::size_t VarneHost::audio_right_channel() { return standalone_audio::bridge::right_channel(); }

void VarneHost::set_audio_right_channel(std::size_t channel) {
  if (std::unique_ptr<const OutputLink> out = output()) {
    out->set_right_channel(clamp_channel(channel, out->device_channels()));
  }
}

// This and the other remember methods need no link, so they also write the file in the plug-in
// build.
void VarneHost::remember_audio_device(const std::optional<std::string>& name) {
  standalone_prefs::remember_audio_device(name);
}

void VarneHost::remember_sample_rate(uint32_t rate) {
  standalone_prefs::remember_sample_rate(rate);
}

void VarneHost::remember_buffer(std::optional<uint32_t> frames) {
  standalone_prefs::remember_buffer(frames);
}

// Both sides go in one call, so the route is stored as a pair.
void VarneHost::remember_audio_route(std::size_t left, std::size_t right) {
  standalone_prefs::remember_audio_route(left, right);
}

void VarneHost::remember_midi_device(const std::optional<std::string>& name) {
  standalone_prefs::remember_midi_device(name);
}

void VarneHost::glide_global(const std::array<int32_t, kKitMacros>& targets, double length) {
  context_.params->glides.post_global(KitGlideOrder{targets, length});
}

void VarneHost::glide_sound(uint8_t sound, const std::array<int32_t, kSoundMacros>& targets,
                            double length) {
  // The index is passed on unchecked here; the mailboxes drop an order for a sound that does not
  // exist, such as 6.
  context_.params->glides.post_sound(sound, SoundGlideOrder{targets, length});
}

}  // namespace dobrix
