/*
 * Settles what a launch does before the host starts: it parses the arguments and environment,
 * fills switches left open from the defaults, and picks one mode. parse_or_exit comes first, since
 * the other steps read the options it returns.
 */
#include "framework/standalone/run_with.h"

#include "framework/standalone/exit_process.h"

namespace dobrix::varne_standalone {

Mode first_mode(const cli::Options& options) {
  // The order of these tests is the priority: with both list_devices and headless set, the result
  // is ListDevices.
  if (options.list_devices) return Mode::ListDevices;
  if (options.list_midi) return Mode::ListMidi;
  if (options.list_presets) return Mode::ListPresets;
  if (options.list_bus_layouts) return Mode::ListBusLayouts;
  if (options.headless) return Mode::Headless;
  return Mode::Window;
}

void settle_launch_switches(cli::Options& options, const Defaults& defaults) {
  if (!options.input_enabled) options.input_enabled = defaults.input_enabled;
  if (!options.output_enabled) options.output_enabled = defaults.output_enabled;
}

std::optional<cli::Options> parse_or_exit(const Launch& launch) {
  Fallible<cli::Options> parsed = cli::parse(launch.args, launch.env, std::cout);
  if (!parsed) {
    std::cerr << "Error: " << parsed.error() << "\nRun with --help for usage.\n";
    // This call must not return: the lines below read parsed.value(), which a failed parse does
    // not have.
    exit_process(2);
  }
  if (parsed.value().help) return std::nullopt;
  if (parsed.value().verbose) {
    for (const std::string& line : parsed.value().ignored_variables) std::cerr << line << '\n';
  }
  return std::move(parsed).value();
}

void list_bus_layouts(const std::vector<varne::BusLayout>& layouts, std::ostream& out) {
  for (std::size_t i = 0; i < layouts.size(); ++i) {
    out << i << ": " << layouts[i].total_input_channels() << " in / "
        << layouts[i].total_output_channels() << " out\n";
  }
}

}  // namespace dobrix::varne_standalone
