/*
 * Stands in for a plug-in host by logging each overridden call and answering from public fields.
 * Every override goes through record(), which appends to `calls`; getters then return a field and
 * most setters store into one, so a test can prepare answers beforehand and inspect both the log
 * and the fields afterwards. Queries are logged as well as changes, so a test interested in one
 * operation filters with calls_of().
 */
#include "instrument/ui/testing/recording_host.h"

#include <charconv>
#include <ostream>
#include <utility>

namespace dobrix::testing {

namespace {

std::string number_text(double v) {
  char buf[32];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  return ec == std::errc() ? std::string(buf, end) : "?";
}

// Keeps no size apart from a size of zero: nullopt gives an empty list, while 0 gives a list
// holding 0.
std::vector<double> size_numbers(std::optional<uint32_t> frames) {
  if (!frames) return {};
  return {double(*frames)};
}

}  // namespace

// The separator stays empty until something has been written, so the first argument gets no comma
// whichever kind it is. A call with numbers 10 and 20 reads set_editor_size(10, 20), and one
// without arguments reads automates().
std::string describe(const HostCall& call) {
  std::string out = call.op + "(";
  const char* sep = "";
  if (call.key) {
    out += call.key->debug_text();
    sep = ", ";
  }
  for (double v : call.numbers) {
    out += sep + number_text(v);
    sep = ", ";
  }
  // The parentheses build a std::string first; without them `sep` and the quote literal would be
  // two pointers, which cannot be added.
  if (call.name) out += sep + ("\"" + *call.name + "\"");
  return out + ")";
}

// GoogleTest finds this function by argument-dependent lookup, so it must stay in the namespace of
// HostCall to be used in failure messages.
void PrintTo(const HostCall& call, std::ostream* os) { *os << describe(call); }

void RecordingHost::record(std::string op, std::vector<double> numbers, std::optional<ParamKey> key,
                           std::optional<std::string> name) {
  // The braces follow the field order of HostCall, where the key comes before the numbers, unlike
  // the parameters of this function.
  calls.push_back({std::move(op), key, std::move(numbers), std::move(name)});
}

// Looks a value up without logging, so tests can check it without adding to `calls`. It uses
// find() because operator[] would insert the missing key.
double RecordingHost::value(ParamKey key) const {
  auto it = values.find(key.raw());
  return it == values.end() ? 0.0 : it->second;
}

// Returns copies, so the result does not grow when later calls are recorded.
std::vector<HostCall> RecordingHost::calls_of(const std::string& op) const {
  std::vector<HostCall> out;
  for (const HostCall& c : calls)
    if (c.op == op) out.push_back(c);
  return out;
}

double RecordingHost::plain(ParamKey key) {
  record("plain", {}, key);
  return value(key);
}

// The value is stored as given, neither rounded nor clamped, so the next plain() answers exactly
// what was sent.
void RecordingHost::set_plain(ParamKey key, double v) {
  record("set_plain", {v}, key);
  set_value(key, v);
}

void RecordingHost::begin(ParamKey key) { record("begin", {}, key); }
void RecordingHost::end(ParamKey key) { record("end", {}, key); }

bool RecordingHost::automates() {
  record("automates");
  return automate;
}

float RecordingHost::host_bpm() {
  record("host_bpm");
  return bpm;
}

bool RecordingHost::host_playing() {
  record("host_playing");
  return playing;
}

// Only the request is logged; no size changes as a result.
void RecordingHost::set_editor_size(uint32_t width, uint32_t height) {
  record("set_editor_size", {double(width), double(height)});
}

bool RecordingHost::midi_input_available() {
  record("midi_input_available");
  return midi_available;
}

std::vector<std::string> RecordingHost::midi_devices() {
  record("midi_devices");
  return midi_names;
}

std::optional<std::string> RecordingHost::midi_device() {
  record("midi_device");
  return midi;
}

void RecordingHost::set_midi_device(const std::optional<std::string>& name) {
  // With nullopt the entry has no name and prints as set_midi_device(), which differs from an
  // empty name, printed as a pair of quotes.
  record("set_midi_device", {}, std::nullopt, name);
  midi = name;
}

void RecordingHost::set_midi_channel(uint8_t channel) {
  record("set_midi_channel", {double(channel)});
  // No override reads the channel back, so a test looks at this field directly.
  midi_channel = channel;
}

bool RecordingHost::audio_output_available() {
  record("audio_output_available");
  return audio_available;
}

std::vector<std::string> RecordingHost::audio_devices() {
  record("audio_devices");
  return audio_names;
}

std::optional<std::string> RecordingHost::audio_device() {
  record("audio_device");
  return audio;
}

void RecordingHost::set_audio_device(const std::optional<std::string>& name) {
  record("set_audio_device", {}, std::nullopt, name);
  audio = name;
}

uint32_t RecordingHost::audio_sample_rate() {
  record("audio_sample_rate");
  return sample_rate;
}

void RecordingHost::set_audio_sample_rate(uint32_t rate) {
  record("set_audio_sample_rate", {double(rate)});
  sample_rate = rate;
}

std::vector<uint32_t> RecordingHost::audio_sample_rates() {
  record("audio_sample_rates");
  return sample_rates;
}

std::optional<uint32_t> RecordingHost::audio_buffer_size() {
  record("audio_buffer_size");
  return buffer;
}

void RecordingHost::set_audio_buffer_size(std::optional<uint32_t> frames) {
  record("set_audio_buffer_size", size_numbers(frames));
  buffer = frames;
}

std::vector<std::optional<uint32_t>> RecordingHost::audio_buffer_sizes() {
  record("audio_buffer_sizes");
  return buffer_sizes;
}

std::size_t RecordingHost::audio_device_channels() {
  record("audio_device_channels");
  return channels;
}

std::size_t RecordingHost::audio_left_channel() {
  record("audio_left_channel");
  return left;
}

void RecordingHost::set_audio_left_channel(std::size_t channel) {
  record("set_audio_left_channel", {double(channel)});
  left = channel;
}

std::size_t RecordingHost::audio_right_channel() {
  record("audio_right_channel");
  return right;
}

void RecordingHost::set_audio_right_channel(std::size_t channel) {
  record("set_audio_right_channel", {double(channel)});
  right = channel;
}

// The remember calls are only logged. They leave the current device, rate, buffer and route fields
// as they are, so a test can tell remembering a choice from applying it.
void RecordingHost::remember_audio_device(const std::optional<std::string>& name) {
  record("remember_audio_device", {}, std::nullopt, name);
}

void RecordingHost::remember_sample_rate(uint32_t rate) {
  record("remember_sample_rate", {double(rate)});
}

void RecordingHost::remember_buffer(std::optional<uint32_t> frames) {
  record("remember_buffer", size_numbers(frames));
}

void RecordingHost::remember_audio_route(std::size_t left_channel, std::size_t right_channel) {
  record("remember_audio_route", {double(left_channel), double(right_channel)});
}

void RecordingHost::remember_midi_device(const std::optional<std::string>& name) {
  record("remember_midi_device", {}, std::nullopt, name);
}

void RecordingHost::glide_global(const std::array<int32_t, kKitMacros>& targets, double length) {
  std::vector<double> numbers(targets.begin(), targets.end());
  numbers.push_back(length);
  record("glide_global", std::move(numbers));
}

// The sound index comes first, so the list has kSoundMacros + 2 entries: index, targets, length.
// glide_global has no such leading entry.
void RecordingHost::glide_sound(uint8_t sound, const std::array<int32_t, kSoundMacros>& targets,
                                double length) {
  std::vector<double> numbers{double(sound)};
  numbers.insert(numbers.end(), targets.begin(), targets.end());
  numbers.push_back(length);
  record("glide_sound", std::move(numbers));
}

}  // namespace dobrix::testing
