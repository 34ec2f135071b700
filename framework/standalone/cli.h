#pragma once

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "framework/standalone/fallible.h"
#include "framework/standalone/options.h"

namespace dobrix::varne_standalone::cli {

// Looks up a process environment variable by its full name: its raw bytes, or none when unset.
using EnvLookup = std::function<std::optional<std::string>(const std::string& name)>;

// The real process environment.
EnvLookup process_environment();

// VARNE_STANDALONE_{name}: its value, or none when it is unset or not valid UTF-8. A variable
// set to the empty text gives the empty text.
std::optional<std::string> env(std::string_view name, const EnvLookup& lookup);
std::optional<std::string> env(std::string_view name);

// "1", "on", "yes", "true" and "0", "off", "no", "false", after trimming and lower-casing;
// anything else fails with "{option}: expected `on` or `off` (got `{value}`)".
Fallible<bool> parse_on_off(std::string_view value, std::string_view option);

// Reads the options from the arguments (without the program name) and then the environment.
// With "-h" or "--help" anywhere it writes the usage text to `usage_out` and returns options
// with only the help flag set. A failure is one line: "{option}: {reason}" or
// "unknown arguments: [...]".
Fallible<Options> parse(std::vector<std::string> args, const EnvLookup& lookup,
                        std::ostream& usage_out);

// The usage text in two halves, printed one after the other: the options, then the help
// option and the precedence of the sources.
std::string usage_options_text();
std::string usage_help_text();

}  // namespace dobrix::varne_standalone::cli
