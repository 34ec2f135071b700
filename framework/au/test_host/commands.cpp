/*
 * Runs one command against an instrument bundle and reports the result as text, an exit code and,
 * for some commands, a file. run_command splits the words into a CommandLine and hands it to the
 * matching command, which opens its own unit and talks to it through properties, parameters, MIDI
 * events and rendered blocks. Helpers signal failure by throwing; run_command turns the exception
 * into one line on the error stream. Some commands gather their options before opening the unit,
 * others apply them one by one to the open unit, so there the order on the command line matters.
 */
#include "framework/au/test_host/commands.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "framework/au/platform/vau_platform.h"
#include "framework/au/test_host/component.h"
#include "framework/au/test_host/host_unit.h"
#include "framework/au/test_host/view_commands.h"
#include "framework/au/test_host/wav_out.h"
#include "framework/core/state_envelope.h"

namespace varne::au_host {

namespace {

// Ends the command with its one line of explanation.
struct CommandError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Option names keep their leading dashes and values stay raw text; each command parses and checks
// its own.
struct CommandLine {
  std::filesystem::path bundle;
  std::string command;
  std::vector<std::pair<std::string, std::string>> options;  // in the order given
};

// Takes the words in pairs once one starts with two dashes: the next word is its value, whatever
// it looks like. The bundle may stand before or after the command, and the last one given counts;
// other options must follow the command, and a second bare word is an error.
CommandLine parse_command_line(const std::vector<std::string>& args) {
  CommandLine line;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& word = args[i];
    if (word.rfind("--", 0) == 0) {
      if (i + 1 >= args.size()) throw CommandError("option " + word + " needs a value");
      if (word == "--bundle") {
        line.bundle = args[++i];
      } else {
        if (line.command.empty()) throw CommandError("option " + word + " before the command");
        line.options.emplace_back(word, args[++i]);
      }
    } else if (line.command.empty()) {
      line.command = word;
    } else {
      throw CommandError("unexpected word: " + word);
    }
  }
  if (line.bundle.empty()) throw CommandError("no --bundle given");
  if (line.command.empty()) throw CommandError("no command given");
  return line;
}

// Base 0 lets the prefix choose the base: "0x10" gives 16, "010" gives 8 and "10" gives 10. The
// whole text must be consumed, so "12x" is refused.
unsigned long long parse_unsigned(const std::string& text, unsigned long long max) {
  errno = 0;
  char* end = nullptr;
  const unsigned long long value = std::strtoull(text.c_str(), &end, 0);
  // Empty text needs its own test, because strtoull then stops at the terminator just as it does
  // after a good number. The minus test is there because strtoull accepts a sign and wraps the
  // value, turning -1 into the largest number. errno catches values too big for the type itself.
  if (text.empty() || text[0] == '-' || *end != '\0' || errno != 0 || value > max) {
    throw CommandError("not a number in range: " + text);
  }
  return value;
}

std::uint32_t parse_u32(const std::string& text) {
  return static_cast<std::uint32_t>(parse_unsigned(text, 0xFFFFFFFFull));
}

double parse_double(const std::string& text) {
  errno = 0;
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  // strtod reads "inf" and "nan" as valid numbers, so the finite test is what keeps them out of
  // rates, lengths and parameter values.
  if (text.empty() || *end != '\0' || errno != 0 || !std::isfinite(value)) {
    throw CommandError("not a number: " + text);
  }
  return value;
}

// "ID=VALUE".
std::pair<std::uint32_t, float> parse_assignment(const std::string& text) {
  // Splits at the first equals sign: "0x10=0.5" becomes id 16 and value 0.5. A second sign would
  // land in the value and fail there as trailing text.
  const std::size_t eq = text.find('=');
  if (eq == std::string::npos) throw CommandError("expected ID=VALUE: " + text);
  return {parse_u32(text.substr(0, eq)), static_cast<float>(parse_double(text.substr(eq + 1)))};
}

// One note to play, with its frame counted from the start of the render. The velocity of 100
// stands when the text gives none.
struct NoteAt {
  std::uint8_t note = 60;
  std::uint8_t velocity = 100;
  std::uint64_t frame = 0;
};

// "N@FRAME" or "N@FRAME:VELOCITY".
NoteAt parse_note(const std::string& text) {
  const std::size_t at = text.find('@');
  if (at == std::string::npos) throw CommandError("expected NOTE@FRAME[:VELOCITY]: " + text);
  NoteAt note;
  note.note = static_cast<std::uint8_t>(parse_unsigned(text.substr(0, at), 127));
  std::string rest = text.substr(at + 1);
  if (const std::size_t colon = rest.find(':'); colon != std::string::npos) {
    // The velocity is read and cut off first, so that the frame parser sees digits only:
    // "60@24000:90" leaves "24000:90" after the at sign, gives velocity 90, and shortens the rest
    // to "24000".
    note.velocity = static_cast<std::uint8_t>(parse_unsigned(rest.substr(colon + 1), 127));
    rest.resize(colon);
  }
  note.frame = parse_unsigned(rest, ~0ull);
  return note;
}

// Nine significant digits are enough to tell any two float values apart, so a printed parameter
// can be set again without loss.
std::string number_text(double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.9g", value);
  return buffer;
}

// The longest result is "0xffffffff", ten characters and a terminator, which fits the buffer.
std::string id_text(std::uint32_t id) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "0x%x", id);
  return buffer;
}

// Turns any status but VAU_OK into the end of the command, naming the call that gave it; callers
// need no error path of their own.
void check(vau_status status, const std::string& what) {
  if (status != VAU_OK) throw CommandError(what + " answered " + std::to_string(status));
}

HostUnit open_unit(const std::filesystem::path& bundle) {
  Fallible<LoadedComponent> component = load_component(bundle);
  if (!component) throw CommandError(component.error());
  Fallible<HostUnit> unit = HostUnit::open(component.value());
  if (!unit) throw CommandError(unit.error());
  return std::move(unit).value();
}

// Releases a counted value when the scope ends.
struct Held {
  // Copying is deleted because two holders of one value would release it twice.
  vcf_ref value;
  explicit Held(vcf_ref v) : value(v) {}
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  ~Held() { vcf_release(value); }
};

// The caller owns the dictionary through the returned Held. Held can be neither copied nor moved,
// so the return has to build it directly in the caller's variable; returning a named local would
// not compile.
Held class_info(const HostUnit& unit) {
  Fallible<vcf_ref> dictionary = unit.class_info();
  if (!dictionary) throw CommandError(dictionary.error());
  return Held(dictionary.value());
}

std::uint32_t dictionary_number(vcf_ref dictionary, const char* key) {
  std::int32_t value = 0;
  if (!vcf_number_get_i32(vcf_dictionary_get(dictionary, key), &value)) {
    throw CommandError(std::string("class info has no number \"") + key + "\"");
  }
  // The cast keeps the bit pattern, so a four-byte code with its top bit set, stored as a negative
  // number, comes back as the same code.
  return static_cast<std::uint32_t>(value);
}

// The kit the saved state carries: its persist blob, as text.
std::string saved_kit(vcf_ref dictionary) {
  vcf_ref data = vcf_dictionary_get(dictionary, "varne_state");
  if (vcf_type_of(data) != VCF_DATA) throw CommandError("class info holds no state");
  const std::span<const std::uint8_t> bytes(vcf_data_bytes(data), vcf_data_length(data));
  // The host does not know the plug-in's id hash: another id is still a readable envelope.
  const ParsedState parsed = parse_state(bytes, 0);
  const DeserializedState* state = std::get_if<DeserializedState>(&parsed);
  if (!state) {
    const auto& error = std::get<EnvelopeError>(parsed);
    if (error.kind != EnvelopeError::Kind::IdMismatch) {
      throw CommandError("saved state: " + error.display());
    }
    // Either way the pointer leads into parsed, which must stay alive until the text has been
    // copied out below.
    state = &error.state;
  }
  return std::string(state->persist.begin(), state->persist.end());
}

std::vector<std::uint8_t> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw CommandError("cannot read " + path);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void write_file(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // The flush makes buffered data reach the file before the test. A failed open or write has left
  // the stream in a failed state by then, so this one test covers all three steps.
  if (!file.flush()) throw CommandError("cannot write " + path);
}

// The stand-in libraries mapped into this process, by file.
std::set<std::string> mapped_platform_libraries() {
  std::set<std::string> paths;
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    // The columns before the path hold no slash, so the first one starts the path; anonymous
    // mappings have none and are passed over. A library usually appears once per mapped segment,
    // and the set folds those lines into one entry.
    const std::size_t slash = line.find('/');
    if (slash == std::string::npos) continue;
    const std::string path = line.substr(slash);
    if (std::filesystem::path(path).filename().string().rfind("libvarne_auplat", 0) == 0) {
      paths.insert(path);
    }
  }
  return paths;
}

void command_info(const CommandLine& line, std::ostream& out) {
  if (!line.options.empty()) throw CommandError("info takes no options");
  HostUnit unit = open_unit(line.bundle);
  const Held info = class_info(unit);
  std::uint32_t list_size = 0;
  bool writable = false;
  check(vau_unit_get_property_info(unit.unit(), VAU_PROP_PARAMETER_LIST, VAU_SCOPE_GLOBAL, 0,
                                   &list_size, &writable),
        "ParameterList");
  // Read after the unit is open, so that libraries the bundle brought in are counted too.
  const std::set<std::string> platforms = mapped_platform_libraries();
  out << "type " << code_text(dictionary_number(info.value, "type")) << '\n'
      << "subtype " << code_text(dictionary_number(info.value, "subtype")) << '\n'
      << "manufacturer " << code_text(dictionary_number(info.value, "manufacturer")) << '\n'
      << "version " << dictionary_number(info.value, "version") << '\n'
      << "parameters " << list_size / 4 << '\n'
      << "libvarne_auplat mapped " << platforms.size() << '\n';
  for (const std::string& path : platforms) out << "  " << path << '\n';
}

// Reads all options before opening the unit, so a bad one fails without loading the bundle. A
// repeated rate, block, length or path replaces the earlier one, while notes and programs add up.
void command_render(const CommandLine& line, std::ostream& out) {
  double rate = 48000.0;
  std::uint32_t block = 512;
  double seconds = 1.0;
  std::string path;
  std::vector<NoteAt> notes;
  std::vector<std::uint8_t> programs;
  for (const auto& [name, value] : line.options) {
    if (name == "--rate") {
      rate = parse_double(value);
      if (rate <= 0.0) throw CommandError("--rate must be above 0");
    } else if (name == "--block") {
      block = parse_u32(value);
      if (block == 0) throw CommandError("--block must be above 0");
    } else if (name == "--note") {
      notes.push_back(parse_note(value));
    } else if (name == "--program") {
      programs.push_back(static_cast<std::uint8_t>(parse_unsigned(value, 127)));
    } else if (name == "--seconds") {
      seconds = parse_double(value);
      if (seconds < 0.0) throw CommandError("--seconds must not be negative");
    } else if (name == "--out") {
      path = value;
    } else {
      throw CommandError("render does not take " + name);
    }
  }
  if (path.empty()) throw CommandError("render needs --out");
  HostUnit unit = open_unit(line.bundle);
  check(unit.initialize(rate, block), "Initialize");
  // Rounded to whole frames: 1 second at 48000 Hz is 48000 frames, which blocks of 512 cover as 93
  // full ones and a last one of 384. Zero seconds renders nothing and still writes a file.
  const auto total = static_cast<std::uint64_t>(std::llround(seconds * rate));
  std::vector<float> interleaved;
  interleaved.reserve(total * 2);
  std::vector<float> left;
  std::vector<float> right;
  // Program changes go in before the first block, in the order given, ahead of the notes.
  for (std::uint8_t program : programs) check(vau_unit_midi_event(unit.unit(), 0xC0, program, 0, 0), "MIDIEvent");
  for (std::uint64_t start = 0; start < total; start += block) {
    const auto frames = static_cast<std::uint32_t>(std::min<std::uint64_t>(block, total - start));
    for (const NoteAt& note : notes) {
      // Each note falls into exactly one block and is sent with its offset there: frame 24000 with
      // blocks of 512 lies in the block starting at 23552, at offset 448. Notes at or past the end
      // of the render are not sent.
      if (note.frame >= start && note.frame < start + frames) {
        check(vau_unit_midi_event(unit.unit(), 0x90, note.note, note.velocity,
                                  static_cast<std::uint32_t>(note.frame - start)),
              "MIDIEvent");
      }
    }
    check(unit.render(frames, left, right), "Render");
    for (std::uint32_t i = 0; i < frames; ++i) {
      interleaved.push_back(left[i]);
      interleaved.push_back(right[i]);
    }
  }
  float peak = 0.0f;
  double sum = 0.0;
  for (float x : interleaved) {
    peak = std::max(peak, std::fabs(x));
    // Summed in double, because a float total would lose small squares once it has grown large
    // over a long render.
    sum += double(x) * x;
  }
  // Taken over the samples of both channels together: 0.5 and -0.5 give a sum of 0.5, a mean of
  // 0.25 and an rms of 0.5. The empty case avoids dividing zero by zero.
  const double rms = interleaved.empty() ? 0.0 : std::sqrt(sum / double(interleaved.size()));
  // The file header holds a whole rate, so a fractional one is rounded here although the unit ran
  // at the exact value. A failed write throws before the figures are printed.
  write_file(path, stereo_float_wav(interleaved, static_cast<std::uint32_t>(std::lround(rate))));
  out << "peak " << number_text(peak) << '\n' << "rms " << number_text(rms) << '\n';
}

void print_parameter(const HostUnit& unit, std::uint32_t id, std::ostream& out) {
  float value = 0.0f;
  check(vau_unit_get_parameter(unit.unit(), id, VAU_SCOPE_GLOBAL, 0, &value), "GetParameter");
  out << id_text(id) << " = " << number_text(value) << '\n';
}

void set_parameter(const HostUnit& unit, const std::string& assignment) {
  const auto [id, value] = parse_assignment(assignment);
  check(vau_unit_set_parameter(unit.unit(), id, VAU_SCOPE_GLOBAL, 0, value, 0), "SetParameter");
}

// Applies options as it meets them, so a get after a set shows the value as the unit took it. An
// unknown option ends the command only when reached; earlier sets and printed lines stand. No
// block is rendered in between.
void command_params(const CommandLine& line, std::ostream& out) {
  HostUnit unit = open_unit(line.bundle);
  for (const auto& [name, value] : line.options) {
    if (name == "--set") {
      set_parameter(unit, value);
    } else if (name == "--get") {
      print_parameter(unit, parse_u32(value), out);
    } else {
      throw CommandError("params does not take " + name);
    }
  }
}

// Parameter-value notices the instrument sent since the count was last cleared.
std::atomic<std::uint64_t> g_value_notices{0};

// Does not compare the event's sender, which suffices because state-save has a single unit open.
// The counter is atomic, so notices may arrive on any thread.
void count_value_notice(void*, const vau_event* event) {
  if (event->type == VAU_EVENT_PARAMETER_VALUE) g_value_notices.fetch_add(1);
}

// A program change waits a block or more when the old kit's samples have no room to retire yet;
// a value set meanwhile would then be overwritten by the kit. Renders until the instrument
// reports the new kit's values, for at most two seconds.
void render_until_program_lands(HostUnit& unit, std::uint32_t frames, std::vector<float>& left,
                                std::vector<float>& right) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  // Returns without rendering if a notice is already counted, and returns just as quietly when the
  // time runs out. With at least 5 ms of sleep per round, that is 400 blocks at most.
  while (g_value_notices.load() == 0 && std::chrono::steady_clock::now() < end) {
    check(unit.render(frames, left, right), "Render");
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// Opens and initializes the unit before reading options, since each one acts on it in turn. With
// neither a program nor a set, no block is rendered and the state saved is that of a fresh
// instance.
void command_state_save(const CommandLine& line, std::ostream& out) {
  constexpr std::uint32_t kBlock = 512;
  std::string path;
  HostUnit unit = open_unit(line.bundle);
  check(unit.initialize(48000.0, kBlock), "Initialize");
  std::vector<float> left;
  std::vector<float> right;
  for (const auto& [name, value] : line.options) {
    // Each step is followed by a block, as in a playing host: the instrument takes a program
    // change and parameter values into its kit while it renders.
    if (name == "--program") {
      const auto program = static_cast<std::uint32_t>(parse_unsigned(value, 127));
      // The count is cleared and the listener added before the event is sent; the other way round,
      // an early notice could be missed or erased and the wait would run its full two seconds.
      g_value_notices.store(0);
      vau_listener_add(&count_value_notice, nullptr);
      check(vau_unit_midi_event(unit.unit(), 0xC0, program, 0, 0), "MIDIEvent");
      render_until_program_lands(unit, kBlock, left, right);
      vau_listener_remove(&count_value_notice, nullptr);
      // The wait above has done the rendering for this step, so the single block at the loop's end
      // is for parameter sets.
      continue;
    } else if (name == "--set") {
      set_parameter(unit, value);
    } else if (name == "--out") {
      path = value;
      continue;
    } else {
      throw CommandError("state-save does not take " + name);
    }
    check(unit.render(kBlock, left, right), "Render");
  }
  if (path.empty()) throw CommandError("state-save needs --out");
  const Held info = class_info(unit);
  const Held form(vcf_binary_write(info.value));
  if (!form.value) throw CommandError("class info has no file form");
  const std::uint8_t* bytes = vcf_data_bytes(form.value);
  // Copies the bytes out while form still holds them; the pointer is only good as long as that
  // value lives.
  write_file(path, std::vector<std::uint8_t>(bytes, bytes + vcf_data_length(form.value)));
  out << "kit:\n" << saved_kit(info.value) << '\n';
}

// Checks the file before opening the unit, so an unreadable one costs no load. The gets are
// collected and run after the restore, so they show restored values even when they stand before
// the input file on the command line.
void command_state_load(const CommandLine& line, std::ostream& out) {
  std::string path;
  std::vector<std::uint32_t> gets;
  for (const auto& [name, value] : line.options) {
    if (name == "--in") {
      path = value;
    } else if (name == "--get") {
      gets.push_back(parse_u32(value));
    } else {
      throw CommandError("state-load does not take " + name);
    }
  }
  if (path.empty()) throw CommandError("state-load needs --in");
  const std::vector<std::uint8_t> bytes = read_file(path);
  const Held dictionary(vcf_binary_read(bytes.data(), bytes.size()));
  if (vcf_type_of(dictionary.value) != VCF_DICTIONARY) {
    throw CommandError(path + " holds no class info");
  }
  HostUnit unit = open_unit(line.bundle);
  check(vau_unit_set_property(unit.unit(), VAU_PROP_CLASS_INFO, VAU_SCOPE_GLOBAL, 0,
                              &dictionary.value, sizeof dictionary.value),
        "ClassInfo");
  vau_main_drain();
  for (std::uint32_t id : gets) print_parameter(unit, id, out);
  // Asks the unit for its state again instead of printing the file's, so the kit shown is the one
  // the unit now reports.
  const Held info = class_info(unit);
  out << "kit:\n" << saved_kit(info.value) << '\n';
}

void command_presets(const CommandLine& line, std::ostream& out) {
  HostUnit unit = open_unit(line.bundle);
  vcf_ref list = nullptr;
  std::uint32_t size = sizeof list;
  const vau_status status = vau_unit_get_property(unit.unit(), VAU_PROP_FACTORY_PRESETS,
                                                  VAU_SCOPE_GLOBAL, 0, &list, &size);
  // A unit without the preset property is not an error, it just has nothing to list; any other
  // failure ends the command.
  if (status != VAU_OK && status != VAU_ERR_INVALID_PROPERTY) check(status, "FactoryPresets");
  // Takes ownership of the list only when the call succeeded.
  const Held presets(status == VAU_OK ? list : nullptr);
  for (std::size_t i = 0; i < vcf_array_count(presets.value); ++i) {
    const auto* preset = static_cast<const vau_preset*>(vcf_array_at(presets.value, i));
    // A null name prints as empty text, since a null character pointer must not be given to a
    // stream.
    out << preset->number << ' ' << (vcf_string_utf8(preset->name) ? vcf_string_utf8(preset->name) : "")
        << '\n';
  }
  for (const auto& [name, value] : line.options) {
    if (name != "--select") throw CommandError("presets does not take " + name);
    // The limit is the largest value the signed preset number can hold. The number is not compared
    // with the list printed above; whether it exists is left to the unit's answer.
    const vau_preset chosen{static_cast<std::int32_t>(parse_unsigned(value, 0x7FFFFFFF)), nullptr};
    check(vau_unit_set_property(unit.unit(), VAU_PROP_PRESENT_PRESET, VAU_SCOPE_GLOBAL, 0,
                                &chosen, sizeof chosen),
          "PresentPreset");
    vau_main_drain();
    out << "selected " << chosen.number << '\n';
  }
}

}  // namespace

// Parsing does not use this text, so a new command or option has to be added here as well as in
// the code that compares its name.
const char* const usage_text =
    "usage: au_test_host --bundle DIR COMMAND [OPTION VALUE]...\n"
    "commands:\n"
    "  info\n"
    "  render [--rate HZ] [--block FRAMES] [--note N@FRAME[:VELOCITY]]... [--program P]\n"
    "         [--seconds S] --out FILE.wav\n"
    "  params [--set ID=VALUE | --get ID]...\n"
    "  state-save [--program P | --set ID=VALUE]... --out FILE\n"
    "  state-load --in FILE [--get ID]...\n"
    "  presets [--select N]\n"
    "  listen [--program P]...\n"
    "  view [--seconds S] --png FILE.png\n"
    "Ids are decimal or 0x-prefixed hexadecimal. Options run in the order given.\n";

// A help word anywhere wins over everything else, even where it would be an option's value, and
// returns 0 without touching a bundle. Otherwise the result is 0 on success and 1 for any standard
// exception, including those the library throws. Commands write to out as they go, so lines
// printed before a failure remain.
int run_command(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (std::ranges::any_of(args, [](const std::string& a) { return a == "--help" || a == "-h"; })) {
    out << usage_text;
    out.flush();
    return 0;
  }
  try {
    const CommandLine line = parse_command_line(args);
    if (line.command == "info") {
      command_info(line, out);
    } else if (line.command == "render") {
      command_render(line, out);
    } else if (line.command == "params") {
      command_params(line, out);
    } else if (line.command == "state-save") {
      command_state_save(line, out);
    } else if (line.command == "state-load") {
      command_state_load(line, out);
    } else if (line.command == "presets") {
      command_presets(line, out);
    } else if (line.command == "listen") {
      command_listen(line.bundle, line.options, out);
    } else if (line.command == "view") {
      command_view(line.bundle, line.options, out);
    } else {
      throw CommandError("unknown command: " + line.command);
    }
    out.flush();
    return 0;
  } catch (const std::exception& e) {
    // One line, whatever the reason holds.
    std::string reason = e.what();
    std::replace(reason.begin(), reason.end(), '\n', ' ');
    err << "au_test_host: " << reason << '\n';
    return 1;
  }
}

}  // namespace varne::au_host
