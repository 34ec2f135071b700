#include "instrument/plugin/standalone_prefs.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "framework/utils/regular_file.h"
#include "framework/utils/thread_name.h"
#include "framework/utils/thread_slot.h"
#include "instrument/core/json_map.h"
#include "instrument/core/json_read.h"
#include "instrument/core/settings_file.h"
#include "instrument/core/support_dir.h"
#include "instrument/core/write_report.h"
#include "instrument/plugin/standalone_audio_bridge.h"
#include "instrument/plugin/standalone_link.h"

namespace dobrix::standalone_prefs {
namespace {

namespace fs = std::filesystem;

constexpr const char* kWatcherName = "dobrix-standalone-prefs";

// The route word keeps 15 bits of a left channel and 16 of a right one; a pair beyond them would
// wrap onto other channels.
constexpr uint64_t kLeftLimit = uint64_t(1) << 15;
constexpr uint64_t kRightLimit = uint64_t(1) << 16;

// Process-wide and never freed: the watcher thread is never joined and may still run while the
// process exits.
std::mutex& file_mutex() {
  static auto* mutex = new std::mutex;
  return *mutex;
}

// Whether this thread holds the file lock.
bool& file_held() {
  static varne::ThreadSlot<bool> held;
  return held.get();
}

// Bumped by every choice before it is applied (choose) and by every remember_* under the file
// lock: a watcher pass that read the file before a choice was made must not apply what it read
// (it would undo the choice, and the next pass would redo it: two needless stream reopenings).
std::atomic<uint64_t>& choices_made() {
  static auto* count = new std::atomic<uint64_t>(0);
  return *count;
}

// CHOICE: a choice's count and set, and a watcher pass's check and apply, are each one step with
// respect to the other. Never the file lock, nor held with it: what runs under it only posts to
// the controllers.
std::mutex& choice_mutex() {
  static auto* mutex = new std::mutex;
  return *mutex;
}

// FILE: serialises every read and read-modify-write of the file within the process.
class FileLock {
 public:
  FileLock() : lock_(file_mutex()) { file_held() = true; }
  ~FileLock() { file_held() = false; }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  std::lock_guard<std::mutex> lock_;
};

// The output device the watcher applied last.
struct AudioAim {
  enum class Kind : uint8_t { NotManaged, SystemDefault, Named };
  Kind kind = Kind::NotManaged;
  std::string name;  // Named only

  bool operator==(const AudioAim&) const = default;
};

struct AimCell {
  std::mutex mutex;
  std::optional<AudioAim> aim;  // none until the first pass
};

AimCell& aim_cell() {
  static auto* cell = new AimCell;
  return *cell;
}

bool blank(std::span<const uint8_t> bytes) {
  return std::all_of(bytes.begin(), bytes.end(),
                     [](uint8_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; });
}

bool read_u64(JsonNode v, uint64_t& out) {
  if (v.type() != JsonType::Integer || v.negative()) return false;
  out = v.magnitude();
  return true;
}

// A field reader that names its key when the value does not fit, for the error text.
JsonReadFn named(std::string_view key, std::string& failed, JsonReadFn read) {
  return [key, &failed, read = std::move(read)](JsonNode v) {
    if (read(v)) return true;
    failed = std::string(key);
    return false;
  };
}

template <typename T, typename R>
JsonReadFn optional_into(std::optional<T>& out, R read) {
  return [&out, read](JsonNode v) { return read_optional(v, out, read); };
}

std::optional<std::string> parse(std::string_view text, Prefs& out) {
  std::string error;
  std::optional<JsonDoc> document = read_json_doc(text, &error);
  if (!document) return error;
  if (document->root().type() != JsonType::Object && document->root().type() != JsonType::Array) {
    return "expected an object or an array of settings";
  }
  if (document->root().type() == JsonType::Array && document->root().size() > 9) {
    return "more than nine settings in the array";
  }
  Prefs prefs;
  std::string failed;
  const bool ok = read_record(
      document->root(),
      {
          defaulted("audio_device_chosen",
                    named("audio_device_chosen", failed, into(prefs.audio_device_chosen))),
          defaulted("audio_device",
                    named("audio_device", failed, optional_into(prefs.audio_device, read_string))),
          defaulted("sample_rate",
                    named("sample_rate", failed, optional_into(prefs.sample_rate, read_u32))),
          defaulted("buffer_chosen", named("buffer_chosen", failed, into(prefs.buffer_chosen))),
          defaulted("buffer", named("buffer", failed, optional_into(prefs.buffer, read_u32))),
          defaulted("left", named("left", failed, optional_into(prefs.left, read_u64))),
          defaulted("right", named("right", failed, optional_into(prefs.right, read_u64))),
          defaulted("midi_chosen", named("midi_chosen", failed, into(prefs.midi_chosen))),
          defaulted("midi_device",
                    named("midi_device", failed, optional_into(prefs.midi_device, read_string))),
      });
  if (!ok) return "invalid value for \"" + failed + "\"";
  out = std::move(prefs);
  return std::nullopt;
}

JsonValue text_or_null(const std::optional<std::string>& text) {
  return text ? JsonValue::from_string(*text) : JsonValue::null();
}

template <typename T>
JsonValue number_or_null(const std::optional<T>& n) {
  return n ? JsonValue::from_uint(*n) : JsonValue::null();
}

void report_read(const std::string& error) {
  std::fprintf(stderr, "dobrix: could not read standalone settings: %s\n", error.c_str());
}

// Read, change, write back, all under the file lock.
void remember(const std::function<void(Prefs&)>& change) {
  std::optional<fs::path> dir = support_dir();
  if (!dir) return;
  const fs::path path = *dir / kFileName;
  FileLock lock;
  varne::Fallible<Prefs> read = load(path);
  if (!read) {
    report_read(read.error());
    return;
  }
  change(read.value());
  choices_made().fetch_add(1);
  report_write(save(path, read.value()), "standalone settings");
}

bool listed(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

template <typename T>
bool offered(const std::vector<T>& list, const T& value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

AudioAim choose_aim(const Prefs& prefs, const OutputDevices& devices) {
  if (pinned("--output", "VARNE_STANDALONE_OUTPUT") || !prefs.audio_device_chosen) return {};
  if (prefs.audio_device && listed(devices.names, *prefs.audio_device)) {
    return {AudioAim::Kind::Named, *prefs.audio_device};
  }
  if (devices.default_name || devices.names.empty()) return {AudioAim::Kind::SystemDefault, {}};
  return {AudioAim::Kind::Named, devices.names.front()};
}

void apply_aim(const AudioAim& aim, const std::optional<std::string>& current,
               const OutputDevices& devices, const OutputLink& output) {
  switch (aim.kind) {
    case AudioAim::Kind::NotManaged:
      return;
    case AudioAim::Kind::Named:
      if (current != aim.name) output.set_device(aim.name);
      return;
    case AudioAim::Kind::SystemDefault:
      if (current && current != devices.default_name) output.set_device(std::nullopt);
      return;
  }
}

// Stores the aim; true when it differs from the one applied last (or is the first).
bool aim_changed(const AudioAim& aim) {
  AimCell& cell = aim_cell();
  std::lock_guard lock(cell.mutex);
  if (cell.aim == aim) return false;
  cell.aim = aim;
  return true;
}

void follow_sample_rate(const Prefs& prefs, const StandaloneLink& link, const OutputLink& output,
                        const std::optional<std::string>& device) {
  if (pinned("--sample-rate", "VARNE_STANDALONE_SAMPLE_RATE") || !prefs.sample_rate) return;
  const std::vector<uint32_t> rates = link.supported_output_sample_rates(device);
  const uint32_t current = output.sample_rate();
  if (offered(rates, *prefs.sample_rate)) {
    if (*prefs.sample_rate != current) output.set_sample_rate(*prefs.sample_rate);
  } else if (!offered(rates, current) && !rates.empty()) {
    output.set_sample_rate(rates.front());
  }
}

void follow_buffer(const Prefs& prefs, const StandaloneLink& link, const OutputLink& output,
                   const std::optional<std::string>& device) {
  if (pinned("--buffer", "VARNE_STANDALONE_BUFFER") || !prefs.buffer_chosen) return;
  const std::vector<std::optional<uint32_t>> sizes = link.supported_output_buffer_sizes(device);
  const std::optional<uint32_t> current = output.buffer_size();
  if (prefs.buffer && offered(sizes, prefs.buffer)) {
    if (prefs.buffer != current) standalone_audio::bridge::set_buffer_size(prefs.buffer);
  } else if (current) {
    standalone_audio::bridge::set_buffer_size(std::nullopt);
  }
}

// Whether no choice was made since the pass read the file.
using Unchanged = std::function<bool()>;

// False when a choice was made meanwhile and nothing was applied. The check and the apply hold
// the choice lock.
bool follow_output(const Prefs& prefs, const StandaloneLink& link, const OutputLink& output,
                   const Unchanged& unchanged) {
  const OutputDevices devices = link.list_output_devices();
  std::lock_guard choice(choice_mutex());
  if (!unchanged()) return false;
  const std::optional<std::string> current = output.current_name();
  const AudioAim aim = choose_aim(prefs, devices);
  apply_aim(aim, current, devices, output);
  if (aim_changed(aim)) {
    std::optional<std::string> device;
    switch (aim.kind) {
      case AudioAim::Kind::NotManaged:
        device = current;
        break;
      case AudioAim::Kind::SystemDefault:
        device = devices.default_name;
        break;
      case AudioAim::Kind::Named:
        device = aim.name;
        break;
    }
    follow_sample_rate(prefs, link, output, device);
    follow_buffer(prefs, link, output, device);
  }
  if (prefs.left && prefs.right && *prefs.left < kLeftLimit && *prefs.right < kRightLimit) {
    output.set_channel_route(uint32_t(*prefs.left), uint32_t(*prefs.right));
  }
  return true;
}

void follow_midi(const Prefs& prefs, const StandaloneLink& link, const MidiLink& midi,
                 const Unchanged& unchanged) {
  const std::vector<std::string> names = link.refresh_midi_devices();
  std::lock_guard choice(choice_mutex());
  if (!unchanged()) return;
  std::optional<std::string> target;
  if (prefs.midi_device) {
    const std::string& want = *prefs.midi_device;
    target = want == "*" || listed(names, want) ? want : "*";
  }
  const std::optional<std::string> current = midi.current_name();
  if (current && current == target) return;
  if (!current && !target) return;
  midi.set_device(target);
}

void watch() {
  for (;;) {
    // A pass must never end the program: whatever escapes it is dropped, and the next pass runs.
    try {
      // The link the pass reads stays installed until the pass ends.
      const auto held = hold_standalone_link();
      follow_prefs();
    } catch (const std::exception&) {
    }
    std::this_thread::sleep_for(std::chrono::seconds(1));
  }
}

}  // namespace

varne::Fallible<Prefs> load(const fs::path& path) {
  std::error_code ec;
  if (fs::status(path, ec).type() == fs::file_type::not_found) return Prefs{};
  varne::FileBytes file = varne::read_file_bytes(path, varne::kSettingsFileLimit);
  if (file.error) return varne::Fallible<Prefs>::failure(std::move(*file.error));
  if (blank(file.bytes)) return Prefs{};
  const std::string_view text(reinterpret_cast<const char*>(file.bytes.data()), file.bytes.size());
  Prefs prefs;
  if (std::optional<std::string> error = parse(text, prefs)) {
    return varne::Fallible<Prefs>::failure(std::move(*error));
  }
  return prefs;
}

varne::WriteResult save(const fs::path& path, const Prefs& prefs) {
  JsonValue document = JsonValue::object();
  document.add("audio_device_chosen", JsonValue::from_bool(prefs.audio_device_chosen));
  document.add("audio_device", text_or_null(prefs.audio_device));
  document.add("sample_rate", number_or_null(prefs.sample_rate));
  document.add("buffer_chosen", JsonValue::from_bool(prefs.buffer_chosen));
  document.add("buffer", number_or_null(prefs.buffer));
  document.add("left", number_or_null(prefs.left));
  document.add("right", number_or_null(prefs.right));
  document.add("midi_chosen", JsonValue::from_bool(prefs.midi_chosen));
  document.add("midi_device", text_or_null(prefs.midi_device));
  return write_settings_file(path, document);
}

void remember_audio_device(const std::optional<std::string>& name) {
  remember([&](Prefs& p) {
    p.audio_device_chosen = true;
    p.audio_device = name;
  });
}

void remember_sample_rate(uint32_t rate) {
  remember([&](Prefs& p) { p.sample_rate = rate; });
}

void remember_buffer(std::optional<uint32_t> frames) {
  remember([&](Prefs& p) {
    p.buffer_chosen = true;
    p.buffer = frames;
  });
}

void remember_audio_route(uint64_t left, uint64_t right) {
  remember([&](Prefs& p) {
    p.left = left;
    p.right = right;
  });
}

void remember_midi_device(const std::optional<std::string>& name) {
  remember([&](Prefs& p) {
    p.midi_chosen = true;
    p.midi_device = name;
  });
}

void choose(const std::function<void()>& set) {
  std::lock_guard lock(choice_mutex());
  choices_made().fetch_add(1);
  set();
}

bool pinned(std::string_view option, const char* variable) {
  if (const StandaloneLink* link = standalone_link()) {
    for (const std::string& arg : link->args()) {
      if (arg == option) return true;
      if (arg.size() > option.size() && arg.starts_with(option) && arg[option.size()] == '=') {
        return true;
      }
    }
  }
  return std::getenv(variable) != nullptr;
}

void follow_prefs() {
  std::optional<fs::path> dir = support_dir();
  if (!dir) return;
  // The file lock is released before any controller is touched.
  uint64_t seen = 0;
  const varne::Fallible<Prefs> read = [&] {
    FileLock lock;
    seen = choices_made().load();
    return load(*dir / kFileName);
  }();
  if (!read) {
    report_read(read.error());
    return;
  }
  const Prefs& prefs = read.value();
  const StandaloneLink* link = standalone_link();
  if (!link) return;
  // The slow step: the device lists are looked at once, here, and read from the cache below.
  link->refresh_device_lists();
  // What was read is applied only while no choice was made since.
  const Unchanged unchanged = [seen] { return choices_made().load() == seen; };
  if (std::unique_ptr<const OutputLink> output = link->output()) {
    if (!follow_output(prefs, *link, *output, unchanged)) return;
  }
  if (prefs.midi_chosen && !pinned("--midi-input", "VARNE_STANDALONE_MIDI_INPUT")) {
    if (std::unique_ptr<const MidiLink> midi = link->midi()) {
      follow_midi(prefs, *link, *midi, unchanged);
    }
  }
}

void maintain() {
  // WATCHER: trivially destroyed, so a late caller during exit finds it intact.
  static std::atomic<bool> started{false};
  if (started.exchange(true)) return;
  try {
    std::thread thread(watch);
    varne::set_thread_name(thread, kWatcherName);
    thread.detach();
  } catch (const std::system_error& e) {
    std::fprintf(stderr, "dobrix: could not watch standalone settings: %s\n", e.what());
  }
}

bool file_lock_held_here() { return file_held(); }

void forget_aim_for_tests() {
  AimCell& cell = aim_cell();
  std::lock_guard lock(cell.mutex);
  cell.aim.reset();
}

}  // namespace dobrix::standalone_prefs
