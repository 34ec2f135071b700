/*
 * Turns bus layouts into 16-bit channel pairs for the window setup, and prints the plug-in's name
 * and category to standard error.
 */
#include "framework/standalone/windowed.h"

namespace dobrix::varne_standalone::windowed {

std::vector<std::pair<std::uint16_t, std::uint16_t>> layout_pairs(
    const std::vector<varne::BusLayout>& layouts) {
  // The limit comes before the narrowing cast, which alone would wrap: 65536 channels give 65535,
  // not 0.
  auto saturated = [](std::uint32_t count) {
    return static_cast<std::uint16_t>(std::min<std::uint32_t>(count, 65535));
  };
  std::vector<std::pair<std::uint16_t, std::uint16_t>> pairs;
  for (const varne::BusLayout& layout : layouts) {
    pairs.emplace_back(saturated(layout.total_input_channels()),
                       saturated(layout.total_output_channels()));
  }
  return pairs;
}

void report_plugin(const varne::PluginInfo& info) {
  if (!cli::is_verbose()) return;
  std::cerr << "Plugin: " << info.name << '\n'
            << "Category: " << varne::category_text(info.category) << '\n';
}

}  // namespace dobrix::varne_standalone::windowed
