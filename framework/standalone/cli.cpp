/*
 * Turns the command line and the VARNE_STANDALONE_ environment into one Options value, and holds
 * the usage text. parse first looks for a help request, then takes flags and valued options out of
 * a shared argument list, and whatever is left over makes it fail. Only after that does
 * apply_environment fill the fields still unset, so the command line wins. A bad argument ends the
 * parse with one error, while a bad number or on/off value in the environment is skipped and noted
 * in ignored_variables.
 */
#include "framework/standalone/cli.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <limits>

#include "framework/standalone/debug_quote.h"
#include "framework/standalone/decimal.h"
#include "framework/standalone/unicode_lower.h"
#include "framework/utils/unicode_text.h"

namespace dobrix::varne_standalone::cli {

namespace {

constexpr std::string_view kEnvPrefix = "VARNE_STANDALONE_";

// The arguments not read yet. Each read removes the first occurrence of an option, so a second
// occurrence is left over and reported as unknown.
class Args {
 public:
  explicit Args(std::vector<std::string> args) : args_(std::move(args)) {}

  // The names are spellings of one flag, and a call removes a single match: with `-v --verbose`
  // the first goes and `--verbose` is left over, so parse rejects it.
  bool take_flag(std::initializer_list<std::string_view> names) {
    auto it = std::find_if(args_.begin(), args_.end(), [&](const std::string& a) {
      return std::find(names.begin(), names.end(), a) != names.end();
    });
    if (it == args_.end()) return false;
    args_.erase(it);
    return true;
  }

  // None when the option is absent; otherwise the argument right after it, whatever it looks
  // like, checked to be UTF-8.
  std::optional<Fallible<std::string>> take_value(std::string_view name) {
    auto it = std::find(args_.begin(), args_.end(), name);
    if (it == args_.end()) return std::nullopt;
    if (it + 1 == args_.end()) {
      return Fallible<std::string>::failure(std::string(name) + ": the '" + std::string(name) +
                                            "' option doesn't have an associated value");
    }
    // Moved out before the erase, which destroys both strings. Taking the pair together keeps the
    // value from being reported as an unknown argument.
    std::string value = std::move(*(it + 1));
    args_.erase(it, it + 2);
    if (!varne::is_valid_utf8(value)) {
      return Fallible<std::string>::failure(std::string(name) + ": argument is not a UTF-8 string");
    }
    return Fallible<std::string>(std::move(value));
  }

  const std::vector<std::string>& rest() const { return args_; }

 private:
  std::vector<std::string> args_;
};

template <typename T>
Fallible<T> parsed_number(std::string_view name, const std::string& value) {
  // The largest T goes in as the limit, so the cast below depends on parse_unsigned refusing more:
  // 4294967295 for a std::uint32_t field.
  const auto n = parse_unsigned(value, std::numeric_limits<T>::max());
  if (!n) {
    return Fallible<T>::failure(std::string(name) + ": failed to parse '" + value +
                                "': " + n.error());
  }
  return static_cast<T>(n.value());
}

Fallible<double> parsed_float(std::string_view name, const std::string& value) {
  const auto f = parse_float(value);
  if (!f) {
    return Fallible<double>::failure(std::string(name) + ": failed to parse '" + value +
                                     "': " + f.error());
  }
  return f.value();
}

// Reads valued options one after the other. The first failure is kept and every later read
// does nothing, so the parse reports the first option that failed.
struct Reader {
  Args& args;
  std::optional<std::string> error;

  // None has three causes: an earlier failure, an absent option, or a failure just now. The
  // callers needn't tell them apart: they leave the field alone, and parse checks `error` once at
  // the end.
  std::optional<std::string> raw(std::string_view name) {
    if (error) return std::nullopt;
    auto v = args.take_value(name);
    if (!v) return std::nullopt;
    if (!*v) {
      error = v->error();
      return std::nullopt;
    }
    return std::move(*v).value();
  }

  // A failed parse leaves the field untouched and sets `error`, which turns off the reads that
  // follow. An older error can't be overwritten, because raw gives a value only while `error` is
  // empty.
  template <typename T>
  void set_or_fail(std::optional<T>& field, Fallible<T> parsed) {
    if (parsed) {
      field = std::move(parsed).value();
    } else {
      error = parsed.error();
    }
  }

  void text(std::string_view name, std::optional<std::string>& field) {
    if (auto v = raw(name)) field = std::move(*v);
  }
  void path(std::string_view name, std::optional<std::filesystem::path>& field) {
    if (auto v = raw(name)) field = std::filesystem::path(*v);
  }
  void on_off(std::string_view name, std::optional<bool>& field) {
    if (auto v = raw(name)) set_or_fail(field, parse_on_off(*v, name));
  }
  template <typename T>
  void number(std::string_view name, std::optional<T>& field) {
    if (auto v = raw(name)) set_or_fail(field, parsed_number<T>(name, *v));
  }
  void real(std::string_view name, std::optional<double>& field) {
    if (auto v = raw(name)) set_or_fail(field, parsed_float(name, *v));
  }
};

// Environment switches are stricter than the on/off values: trimmed, but case matters.
bool switch_on(const std::optional<std::string>& value) {
  // Unset and unrecognised text both mean off, with no note to the user: `ON` or `2` gives false
  // here, though parse_on_off takes `ON` as true.
  if (!value) return false;
  const std::string_view v = varne::trim_white_space(*value);
  return v == "1" || v == "on" || v == "yes" || v == "true";
}

// A variable set to a value that cannot be read is left out, as if unset, and noted for -v.
void ignore_variable(Options& o, std::string_view name, const std::string& value,
                     std::string_view reason) {
  o.ignored_variables.push_back(std::string(kEnvPrefix) + std::string(name) + ": ignoring '" +
                                value + "' (" + std::string(reason) + ")");
}

template <typename T>
std::optional<T> env_number(Options& o, std::string_view name, const EnvLookup& lookup) {
  const auto v = env(name, lookup);
  if (!v) return std::nullopt;
  const auto n = parse_unsigned(*v, std::numeric_limits<T>::max());
  if (!n) {
    ignore_variable(o, name, *v, n.error());
    return std::nullopt;
  }
  return static_cast<T>(n.value());
}

// `option` only serves the message of parse_on_off, which is dropped here: the note names the
// variable instead of the option.
std::optional<bool> env_on_off(Options& o, std::string_view name, std::string_view option,
                               const EnvLookup& lookup) {
  const auto v = env(name, lookup);
  if (!v) return std::nullopt;
  const auto b = parse_on_off(*v, option);
  if (!b) {
    ignore_variable(o, name, *v, "expected `on` or `off`");
    return std::nullopt;
  }
  return b.value();
}

// Each field is tested first, so a variable is looked up only where the command line left a gap,
// and a bad variable behind a given option is neither used nor noted.
void apply_environment(Options& o, const EnvLookup& lookup) {
  if (!o.qwerty_keys) o.qwerty_keys = switch_on(env("QWERTY_KEYS", lookup));
  if (!o.verbose) o.verbose = switch_on(env("VERBOSE", lookup));
  if (!o.output) o.output = env("OUTPUT", lookup);
  if (!o.input) o.input = env("INPUT", lookup);
  if (!o.output_channels) o.output_channels = env("OUTPUT_CHANNELS", lookup);
  if (!o.input_channels) o.input_channels = env("INPUT_CHANNELS", lookup);
  if (!o.input_enabled) {
    o.input_enabled = env_on_off(o, "INPUT_ENABLED", "--input-enabled", lookup);
  }
  if (!o.output_enabled) {
    o.output_enabled = env_on_off(o, "OUTPUT_ENABLED", "--output-enabled", lookup);
  }
  if (!o.sample_rate) o.sample_rate = env_number<std::uint32_t>(o, "SAMPLE_RATE", lookup);
  if (!o.buffer) o.buffer = env_number<std::uint32_t>(o, "BUFFER", lookup);
  if (!o.bus_layout) o.bus_layout = env_number<std::size_t>(o, "BUS_LAYOUT", lookup);
  // One --midi-input is enough to shut the variable out, even for the ports after it. Otherwise
  // the variable's text becomes entry 0, the device of port 0.
  if (o.midi_input.empty()) {
    // One device name, never split: names may hold commas and spaces.
    if (auto v = env("MIDI_INPUT", lookup)) o.midi_input.push_back(std::move(*v));
  }
  if (!o.midi_channel) o.midi_channel = env("MIDI_CHANNEL", lookup);
  if (!o.bpm) {
    if (auto v = env("BPM", lookup)) {
      if (auto f = parse_float(*v)) {
        o.bpm = f.value();
      } else {
        ignore_variable(o, "BPM", *v, f.error());
      }
    }
  }
  if (!o.state) {
    if (auto v = env("STATE", lookup)) o.state = std::filesystem::path(*v);
  }
  if (!o.preset) o.preset = env("PRESET", lookup);
  if (!o.presets_dir) {
    if (auto v = env("PRESETS_DIR", lookup)) o.presets_dir = std::filesystem::path(*v);
  }
}

// "  " + the synopsis in a field of 26 + the first line; further lines indented to match.
void option_entry(std::string& out, std::string_view synopsis,
                  std::initializer_list<std::string_view> lines) {
  // `--headless` is 10 characters, so 16 spaces follow and the description starts in column 28,
  // counted from zero. `--output-enabled <on|off>` is 25 and gets one. The test also keeps the
  // unsigned subtraction from wrapping: a synopsis of 26 or more gets a single space and its first
  // line shifts right.
  constexpr std::size_t kField = 26;
  out += "  ";
  out += synopsis;
  out.append(kField > synopsis.size() ? kField - synopsis.size() : 1, ' ');
  bool first = true;
  for (std::string_view line : lines) {
    if (!first) out.append(2 + kField, ' ');
    out += line;
    out += '\n';
    first = false;
  }
}

}  // namespace

EnvLookup process_environment() {
  return [](const std::string& name) -> std::optional<std::string> {
    // Copied into a string at once, since the pointer refers to the environment itself and a later
    // change to it may overwrite the text.
    const char* v = std::getenv(name.c_str());
    if (!v) return std::nullopt;
    return std::string(v);
  };
}

std::optional<std::string> env(std::string_view name, const EnvLookup& lookup) {
  std::string full(kEnvPrefix);
  full += name;
  auto v = lookup(full);
  // Bad UTF-8 looks the same as unset to the callers, so it leaves no entry in ignored_variables.
  if (!v || !varne::is_valid_utf8(*v)) return std::nullopt;
  return v;
}

std::optional<std::string> env(std::string_view name) { return env(name, process_environment()); }

Fallible<bool> parse_on_off(std::string_view value, std::string_view option) {
  // Trimmed and lowered first, so ` Yes ` matches `yes`. The failure quotes this form and not the
  // input: `Maybe` is reported as `maybe`.
  const std::string v = unicode_lower(varne::trim_white_space(value));
  if (v == "1" || v == "on" || v == "yes" || v == "true") return true;
  if (v == "0" || v == "off" || v == "no" || v == "false") return false;
  return Fallible<bool>::failure(std::string(option) + ": expected `on` or `off` (got `" + v +
                                 "`)");
}

Fallible<Options> parse(std::vector<std::string> args, const EnvLookup& lookup,
                        std::ostream& usage_out) {
  using R = Fallible<Options>;
  Options o;
  // Comes before any option is read, so help wins over mistakes elsewhere, and even `--output -h`
  // shows it instead of naming a device. The environment isn't consulted either.
  if (std::any_of(args.begin(), args.end(),
                  [](const std::string& a) { return a == "-h" || a == "--help"; })) {
    usage_out << usage_options_text() << usage_help_text();
    o.help = true;
    return o;
  }

  Args a(std::move(args));
  // These flags leave the list before any value is read, so a valued option can't swallow them: in
  // `--output -v` the flag is taken, and --output then fails for lack of a value.
  o.headless = a.take_flag({"--headless"});
  o.list_devices = a.take_flag({"--list-devices"});
  o.list_midi = a.take_flag({"--list-midi"});
  o.qwerty_keys = a.take_flag({"--qwerty-keys"});
  o.verbose = a.take_flag({"-v", "--verbose"});

  // The reads go in this fixed order, not the order typed, and that decides which failure is
  // shown: `--bpm x --output` reports the missing value of --output.
  Reader r{a, std::nullopt};
  r.text("--output", o.output);
  r.text("--input", o.input);
  r.text("--output-channels", o.output_channels);
  r.text("--input-channels", o.input_channels);
  r.on_off("--input-enabled", o.input_enabled);
  r.on_off("--output-enabled", o.output_enabled);
  r.number("--sample-rate", o.sample_rate);
  r.number("--buffer", o.buffer);
  r.number("--bus-layout", o.bus_layout);
  o.list_bus_layouts = a.take_flag({"--list-bus-layouts"});
  // Every occurrence, in order: the i-th names the device of MIDI input port i.
  while (auto v = r.raw("--midi-input")) o.midi_input.push_back(std::move(*v));
  r.text("--midi-channel", o.midi_channel);
  r.real("--bpm", o.bpm);
  r.path("--state", o.state);
  r.text("--preset", o.preset);
  o.list_presets = a.take_flag({"--list-presets"});
  r.path("--presets-dir", o.presets_dir);
  // Checked before the leftovers, because a failed read stops the later ones, and their untouched
  // options would then be listed as unknown.
  if (r.error) return R::failure(*r.error);

  // `--bpm 120 --bpm 90` ends here with unknown arguments: ["--bpm", "90"], as one read takes one
  // pair.
  if (!a.rest().empty()) return R::failure("unknown arguments: " + debug_list(a.rest()));

  // Comes after the checks, so a rejected command line never reads the environment, and after all
  // the options, since it fills only what they left unset.
  apply_environment(o, lookup);
  return o;
}

// Nothing ties this text to parse, so an option added, renamed or removed there needs its entry
// changed here too. Synopses of up to 25 characters keep the columns aligned.
std::string usage_options_text() {
  std::string out =
      "varne standalone\n"
      "\n"
      "USAGE:\n"
      "  <plugin>-standalone [OPTIONS]\n"
      "\n"
      "OPTIONS:\n";
  option_entry(out, "--headless", {"Run audio only; no window"});
  option_entry(out, "--list-devices", {"List audio output + input devices and exit"});
  option_entry(out, "--list-midi", {"List MIDI input devices and exit"});
  option_entry(out, "--output <name>", {"Audio output device (substring match)"});
  option_entry(out, "--input <name>", {"Audio input device (plug-ins with an audio input)"});
  option_entry(
      out, "--output-channels <spec>",
      {"Route output to specific device channels:", "`direct` (all, default), a channel like `3`",
       "(mono), or a pair like `3-4` (stereo)."});
  option_entry(
      out, "--input-channels <spec>",
      {"Route input from specific device channels;", "same grammar as --output-channels."});
  option_entry(
      out, "--input-enabled <on|off>",
      {"Enable mic input at launch (default: off).", "Press `I` in the window to toggle live."});
  option_entry(out, "--output-enabled <on|off>",
               {"Enable speaker output at launch (default: on).",
                "Toggle live from the Plugin menu (Cmd+O / Ctrl+O)."});
  option_entry(
      out, "--qwerty-keys",
      {"Let the computer keyboard play MIDI notes", "(default: off). Toggle live with Cmd/Ctrl+K",
       "or the Settings menu's Computer Keyboard item."});
  option_entry(out, "--sample-rate <hz>", {"e.g. 44100, 48000, 96000"});
  option_entry(out, "--buffer <frames>", {"Audio buffer size (power of two recommended)"});
  option_entry(
      out, "--bus-layout <index>",
      {"Run in this bus_layouts() entry (its channel", "count is requested from the device)"});
  option_entry(out, "--list-bus-layouts", {"List the plugin's bus layouts and exit"});
  option_entry(
      out, "--midi-input <name>",
      {"MIDI input device (substring match).", "Repeatable: the i-th --midi-input routes to",
       "the plugin's MIDI input port i (multi-port)."});
  option_entry(out, "--midi-channel <spec>",
               {"MIDI channel filter: `omni` (all, default)", "or a channel `1`-`16`."});
  option_entry(out, "--bpm <n>", {"Transport BPM (default 120)"});
  option_entry(out, "--state <path>",
               {"Load plugin state or a preset from a file",
                "on launch (.varnepreset or a saved state blob)"});
  option_entry(out, "--preset <uri|name>", {"Load a library preset on launch"});
  option_entry(out, "--list-presets", {"List the plugin's presets and exit"});
  option_entry(
      out, "-v, --verbose",
      {"Print status chatter (device picks, toggles,",
       "save/load notices, transport state). Errors", "and --list-* output always print."});
  return out;
}

// parse carries out the first two levels of this precedence. An optional field that neither sets
// stays empty in Options, which leaves room for the other two.
std::string usage_help_text() {
  std::string out;
  option_entry(out, "-h, --help", {"Show this message"});
  out +=
      "\n"
      "PRECEDENCE (first match wins):\n"
      "  CLI flag > VARNE_STANDALONE_* env var > plugin-author Defaults\n"
      "   > runtime default (input off, output on, JACK or ALSA default devices)\n"
      "\n"
      "  Plugin authors set their Defaults in code: call\n"
      "  varne_standalone::run_with(Defaults { ... }) from main instead of\n"
      "  the plain varne_standalone::run() entry point, which has none.\n";
  return out;
}

}  // namespace dobrix::varne_standalone::cli
