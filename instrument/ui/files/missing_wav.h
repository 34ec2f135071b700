#pragma once

#include <cstddef>
#include <string>

namespace dobrix {

// A row of the missing-sample dialog: an oscillator whose sample names a file that was not found.
struct MissingWav {
  std::string name;  // the sample's name
  std::string path;  // the stored path
  std::size_t slot = 0;
  std::size_t osc = 0;
  bool operator==(const MissingWav&) const = default;
};

// A row the user skipped: it stays away while this oscillator names this missing file.
struct DismissedWav {
  std::size_t slot = 0;
  std::size_t osc = 0;
  std::string path;
  bool operator==(const DismissedWav&) const = default;
};

}  // namespace dobrix
