#pragma once

#include <optional>

namespace dobrix::varne_standalone {

// The plug-in author's launch defaults for the two switches an option may also set. Unset leaves
// the host's own default (input off, output on).
struct Defaults {
  std::optional<bool> input_enabled;
  std::optional<bool> output_enabled;

  bool operator==(const Defaults&) const = default;
};

}  // namespace dobrix::varne_standalone
