/*
 * Writes the start-up status to standard error, mentioning the MIDI default only when the options
 * carry no MIDI input.
 */
#include "framework/standalone/headless.h"

namespace dobrix::varne_standalone::headless {

void report_started(const cli::Options& options, std::string_view plugin_name) {
  if (!cli::is_verbose()) return;
  std::cerr << "Plugin: " << plugin_name << '\n';
  if (options.midi_input.empty()) std::cerr << "MIDI input: All devices (default)\n";
  std::cerr << "Ctrl-C to quit.\n";
}

}  // namespace dobrix::varne_standalone::headless
