/*
 * Checks how command-line arguments and environment variables become one Options value, and the
 * exact error text when they cannot. Most of the work is a table: each case gives arguments and an
 * environment, parse runs on them, and the result is compared with default options plus the listed
 * changes. The environment is a map handed in as a lookup function, so these cases do not depend
 * on the real one. The remaining tests compare the help text with a stored file and try the real
 * environment lookup and the process-wide verbose flag.
 */
#include "framework/standalone/cli.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "framework/standalone/verbose.h"

namespace dobrix::varne_standalone::cli {
namespace {

using Env = std::map<std::string, std::string>;

// The returned function owns a copy of the map, because callers pass temporaries that are gone
// before the lookup is used. An unset name gives no value, while a name set to an empty text gives
// that empty text.
EnvLookup lookup_in(const Env& env) {
  return [env](const std::string& name) -> std::optional<std::string> {
    auto it = env.find(name);
    if (it == env.end()) return std::nullopt;
    return it->second;
  };
}

std::string read_file(const std::string& path) {
  // Binary mode keeps line ends as stored, so the comparison is byte for byte. A file that cannot
  // be opened reads as an empty string.
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(StandaloneCli, UsageMatchesGoldenFile) {
  // The path is relative, so the test has to run in the directory that holds the file. The check
  // for emptiness tells a missing file apart from changed text.
  const std::string golden = read_file("usage.golden");
  ASSERT_FALSE(golden.empty());
  EXPECT_EQ(usage_options_text() + usage_help_text(), golden);

  std::ostringstream out;
  // --buffer has no proper value here, yet the parse succeeds: a request for help is answered
  // before values are looked at.
  const auto o = parse({"--buffer", "--help"}, lookup_in({}), out);
  ASSERT_TRUE(o.ok());
  EXPECT_EQ(out.str(), golden);
}

TEST(StandaloneCli, ArgumentsAndEnvironment) {
  struct Case {
    std::string name;
    std::vector<std::string> args;
    Env env;
    std::function<void(Options&)> expected;  // null: the parse fails with `error`
    std::string error;
  };
  // Returns its text unchanged; it only makes the failing cases stand out in the table.
  auto fails = [](std::string e) { return e; };
  // Expected for "1e400", which overflows to infinity and is accepted, while the word "inf" is
  // refused as a number.
  const double inf = std::numeric_limits<double>::infinity();
  // The order of reading decides many cases. Help comes first. Flags such as --headless and -v are
  // taken out next, once each, so "--state --headless" leaves --state without a value and a second
  // -v is left over. --list-presets is read after --preset, so there it serves as the value. Among
  // valued options, --sample-rate is read before --buffer and reports its error first, whatever
  // the order typed. Unknown arguments are reported only when the values were good.
  const std::vector<Case> cases = {
      {"nothing", {}, {}, [](Options&) {}, ""},
      {"help anywhere, even as a value",
       {"--bogus", "--preset", "-h"},
       {{"VARNE_STANDALONE_BUFFER", "1"}},
       [](Options& o) { o.help = true; },
       ""},
      {"every flag",
       {"--list-presets", "--headless", "--list-devices", "--list-midi", "--qwerty-keys", "-v",
        "--list-bus-layouts"},
       {},
       [](Options& o) {
         o.headless = o.list_devices = o.list_midi = o.qwerty_keys = o.verbose = true;
         o.list_bus_layouts = o.list_presets = true;
       },
       ""},
      {"long verbose", {"--verbose"}, {}, [](Options& o) { o.verbose = true; }, ""},
      {"second -v is left over", {"-v", "-v"}, {}, nullptr, fails("unknown arguments: [\"-v\"]")},
      {"every valued option",
       {"--output",
        "Out",
        "--input",
        "Mic",
        "--output-channels",
        "3-4",
        "--input-channels",
        "1",
        "--input-enabled",
        "on",
        "--output-enabled",
        "off",
        "--sample-rate",
        "44100",
        "--buffer",
        "+256",
        "--bus-layout",
        "0",
        "--midi-input",
        "A",
        "--midi-channel",
        "omni",
        "--bpm",
        "-90.5",
        "--state",
        "s.bin",
        "--preset",
        "Kick",
        "--presets-dir",
        "/p"},
       {},
       [](Options& o) {
         o.output = "Out";
         o.input = "Mic";
         o.output_channels = "3-4";
         o.input_channels = "1";
         o.input_enabled = true;
         o.output_enabled = false;
         o.sample_rate = 44100;
         // Given as "+256": a leading plus is allowed for whole numbers, but a lone plus, a minus
         // or a space is an invalid digit.
         o.buffer = 256;
         o.bus_layout = 0;
         o.midi_input = {"A"};
         o.midi_channel = "omni";
         // The parser sets no range for the tempo, so a negative value passes through as typed.
         o.bpm = -90.5;
         o.state = "s.bin";
         o.preset = "Kick";
         o.presets_dir = "/p";
       },
       ""},
      {"value missing at the end",
       {"--output"},
       {},
       nullptr,
       fails("--output: the '--output' option doesn't have an associated value")},
      {"flags are taken before valued options",
       {"--state", "--headless"},
       {},
       nullptr,
       fails("--state: the '--state' option doesn't have an associated value")},
      {"a flag read earlier is no value",
       {"--output", "-v"},
       {},
       nullptr,
       fails("--output: the '--output' option doesn't have an associated value")},
      {"a flag read later is a value",
       {"--preset", "--list-presets"},
       {},
       [](Options& o) { o.preset = "--list-presets"; },
       ""},
      {"a flag read later is a number",
       {"--bus-layout", "--list-bus-layouts"},
       {},
       nullptr,
       fails("--bus-layout: failed to parse '--list-bus-layouts': invalid digit found in string")},
      {"value beginning with a dash",
       {"--output", "--list-bus-layouts"},
       {},
       [](Options& o) { o.output = "--list-bus-layouts"; },
       ""},
      {"first failing option in table order",
       {"--buffer", "x", "--sample-rate", "y"},
       {},
       nullptr,
       fails("--sample-rate: failed to parse 'y': invalid digit found in string")},
      {"value errors before leftovers",
       {"--bogus", "--buffer", "abc"},
       {},
       nullptr,
       fails("--buffer: failed to parse 'abc': invalid digit found in string")},
      {"empty number",
       {"--buffer", ""},
       {},
       nullptr,
       fails("--buffer: failed to parse '': cannot parse integer from empty string")},
      {"lone plus",
       {"--buffer", "+"},
       {},
       nullptr,
       fails("--buffer: failed to parse '+': invalid digit found in string")},
      {"minus one",
       {"--buffer", "-1"},
       {},
       nullptr,
       fails("--buffer: failed to parse '-1': invalid digit found in string")},
      {"space in a number",
       {"--buffer", " 64"},
       {},
       nullptr,
       fails("--buffer: failed to parse ' 64': invalid digit found in string")},
      {"too large",
       {"--sample-rate", "99999999999"},
       {},
       nullptr,
       fails(
           "--sample-rate: failed to parse '99999999999': number too large to fit in target type")},
      {"overflow before a bad digit",
       {"--sample-rate", "99999999999x"},
       {},
       nullptr,
       fails("--sample-rate: failed to parse '99999999999x': number too large to fit in target "
             "type")},
      {"largest 32-bit",
       {"--sample-rate", "4294967295"},
       {},
       [](Options& o) { o.sample_rate = 4294967295u; },
       ""},
      {"just past 32 bits",
       {"--buffer", "4294967296"},
       {},
       nullptr,
       fails("--buffer: failed to parse '4294967296': number too large to fit in target type")},
      {"machine word",
       {"--bus-layout", "18446744073709551615"},
       {},
       [](Options& o) { o.bus_layout = 18446744073709551615u; },
       ""},
      {"bpm inf",
       {"--bpm", "inf"},
       {},
       nullptr,
       fails("--bpm: failed to parse 'inf': invalid float literal")},
      {"bpm nan",
       {"--bpm", "NaN"},
       {},
       nullptr,
       fails("--bpm: failed to parse 'NaN': invalid float literal")},
      {"bpm empty",
       {"--bpm", ""},
       {},
       nullptr,
       fails("--bpm: failed to parse '': cannot parse float from empty string")},
      {"bpm bare exponent",
       {"--bpm", "1e"},
       {},
       nullptr,
       fails("--bpm: failed to parse '1e': invalid float literal")},
      {"bpm lone dot",
       {"--bpm", "."},
       {},
       nullptr,
       fails("--bpm: failed to parse '.': invalid float literal")},
      {"bpm forms", {"--bpm", "+.5e1"}, {}, [](Options& o) { o.bpm = 5.0; }, ""},
      {"bpm trailing dot", {"--bpm", "120."}, {}, [](Options& o) { o.bpm = 120.0; }, ""},
      {"bpm overflow", {"--bpm", "1e400"}, {}, [&](Options& o) { o.bpm = inf; }, ""},
      {"non-UTF-8 value",
       {"--output", "\xff"},
       {},
       nullptr,
       fails("--output: argument is not a UTF-8 string")},
      {"on/off trims and lower-cases",
       {"--input-enabled", " ON ", "--output-enabled", "No"},
       {},
       [](Options& o) {
         // The value is trimmed and lower-cased before it is compared, and "No" counts as off.
         // That is also why the error for "Maybe" quotes `maybe`.
         o.input_enabled = true;
         o.output_enabled = false;
       },
       ""},
      {"on/off error",
       {"--input-enabled", "Maybe"},
       {},
       nullptr,
       fails("--input-enabled: expected `on` or `off` (got `maybe`)")},
      {"equals sign is no match",
       {"--sample-rate=48000"},
       {},
       nullptr,
       fails("unknown arguments: [\"--sample-rate=48000\"]")},
      {"leftovers quoted and escaped",
       {"--foo", "bar", "a\"b\\", "t\tn\n", "\xff", "\xcc\x81"},
       {},
       nullptr,
       fails("unknown arguments: [\"--foo\", \"bar\", \"a\\\"b\\\\\", \"t\\tn\\n\", \"\\xFF\", "
             "\"\\u{301}\"]")},
      {"repeated MIDI inputs in order",
       {"--midi-input", "A", "--midi-input", "B"},
       {{"VARNE_STANDALONE_MIDI_INPUT", "C"}},
       [](Options& o) {
         // Inputs on the command line replace the one from the environment and are not joined with
         // it, so "C" does not appear.
         o.midi_input = {"A", "B"};
       },
       ""},
      {"MIDI input from the environment is not split",
       {},
       {{"VARNE_STANDALONE_MIDI_INPUT", "X, Y"}},
       [](Options& o) { o.midi_input = {"X, Y"}; },
       ""},
      {"command line wins",
       {"--buffer", "512"},
       {{"VARNE_STANDALONE_BUFFER", "1024"}},
       [](Options& o) { o.buffer = 512; },
       ""},
      {"environment texts and paths",
       {},
       {{"VARNE_STANDALONE_OUTPUT", ""},
        {"VARNE_STANDALONE_INPUT", "\xff"},
        {"VARNE_STANDALONE_OUTPUT_CHANNELS", " 3-4 "},
        {"VARNE_STANDALONE_INPUT_CHANNELS", "2"},
        {"VARNE_STANDALONE_MIDI_CHANNEL", "10"},
        {"VARNE_STANDALONE_STATE", "/s"},
        {"VARNE_STANDALONE_PRESET", "P"},
        {"VARNE_STANDALONE_PRESETS_DIR", "/d"}},
       [](Options& o) {
         // A variable that is set but empty still counts as a value. The input variable is not
         // valid UTF-8 and is treated as unset, so no input is expected here and no message
         // either.
         o.output = "";
         // The spaces stay, because the channel text is stored as given and not interpreted at
         // this point.
         o.output_channels = " 3-4 ";
         o.input_channels = "2";
         o.midi_channel = "10";
         o.state = "/s";
         o.preset = "P";
         o.presets_dir = "/d";
       },
       ""},
      {"environment numbers are not trimmed",
       {},
       {{"VARNE_STANDALONE_BUFFER", "256 "},
        {"VARNE_STANDALONE_SAMPLE_RATE", "48000"},
        {"VARNE_STANDALONE_BUS_LAYOUT", "x"},
        {"VARNE_STANDALONE_BPM", "inf"}},
       [](Options& o) {
         o.sample_rate = 48000;
         // A bad number in the environment is noted and skipped, while the same text on the
         // command line ends the parse. "256 " fails because numbers are not trimmed, and the good
         // sample rate is still used.
         o.ignored_variables = {
             "VARNE_STANDALONE_BUFFER: ignoring '256 ' (invalid digit found in string)",
             "VARNE_STANDALONE_BUS_LAYOUT: ignoring 'x' (invalid digit found in string)",
             "VARNE_STANDALONE_BPM: ignoring 'inf' (invalid float literal)"};
       },
       ""},
      {"environment numbers the command line replaces are not read",
       {"--sample-rate", "44100"},
       {{"VARNE_STANDALONE_SAMPLE_RATE", "abc"}},
       [](Options& o) { o.sample_rate = 44100; },
       ""},
      {"environment bpm",
       {},
       {{"VARNE_STANDALONE_BPM", "90"}},
       [](Options& o) { o.bpm = 90.0; },
       ""},
      {"environment on/off",
       {},
       {{"VARNE_STANDALONE_INPUT_ENABLED", " ON "}, {"VARNE_STANDALONE_OUTPUT_ENABLED", "maybe"}},
       [](Options& o) {
         // Case and outer spaces are ignored for this value. The plain switches in the next case
         // are stricter: " yes\t" is trimmed and accepted, but "ON" in capitals leaves verbose
         // off.
         o.input_enabled = true;
         // An unusable on/off value from the environment leaves the option unset and is only
         // recorded.
         o.ignored_variables = {
             "VARNE_STANDALONE_OUTPUT_ENABLED: ignoring 'maybe' (expected `on` or `off`)"};
       },
       ""},
      {"environment switches are case-sensitive",
       {},
       {{"VARNE_STANDALONE_VERBOSE", "ON"}, {"VARNE_STANDALONE_QWERTY_KEYS", " yes\t"}},
       [](Options& o) { o.qwerty_keys = true; },
       ""},
      {"environment verbose",
       {},
       {{"VARNE_STANDALONE_VERBOSE", "1"}},
       [](Options& o) { o.verbose = true; },
       ""},
  };
  for (const Case& c : cases) {
    std::ostringstream usage;
    const auto got = parse(c.args, lookup_in(c.env), usage);
    // A case without an expected change must fail, and the loop then moves on, since there is no
    // value to compare.
    if (!c.expected) {
      ASSERT_FALSE(got.ok()) << c.name;
      EXPECT_EQ(got.error(), c.error) << c.name;
      continue;
    }
    ASSERT_TRUE(got.ok()) << c.name << ": " << got.error();
    Options want;
    // The change is applied to default options, so a field the case does not mention must have
    // kept its default.
    c.expected(want);
    EXPECT_TRUE(got.value() == want) << c.name;
    // The usage text is written exactly when help was asked for; an ordinary parse must leave the
    // stream empty.
    EXPECT_EQ(usage.str().empty(), !want.help) << c.name;
  }
}

TEST(StandaloneCli, EnvLookupAndVerboseFlag) {
  // env adds the VARNE_STANDALONE_ prefix itself, so the variable is set under its full name and
  // read by the short one. Bytes that are not UTF-8 read as unset, whereas an empty text is
  // returned as a value.
  ASSERT_EQ(setenv("VARNE_STANDALONE_CLI_TEST", "x\xff", 1), 0);
  EXPECT_EQ(env("CLI_TEST"), std::nullopt);
  ASSERT_EQ(setenv("VARNE_STANDALONE_CLI_TEST", "", 1), 0);
  EXPECT_EQ(env("CLI_TEST"), "");
  unsetenv("VARNE_STANDALONE_CLI_TEST");
  EXPECT_EQ(env("CLI_TEST"), std::nullopt);

  // Relies on the flag being off at the start, so a test that turns it on has to turn it off
  // again, as this one does at its end.
  EXPECT_FALSE(is_verbose());
  set_verbose(true);
  EXPECT_TRUE(is_verbose());
  set_verbose(false);
}

}  // namespace
}  // namespace dobrix::varne_standalone::cli
