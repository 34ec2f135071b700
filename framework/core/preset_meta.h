#pragma once

#include <string>
#include <vector>

namespace varne {

// The metadata text of a preset file. Empty texts count as absent.
struct PresetMeta {
  std::string uuid{};
  std::string name{};
  std::string category{};
  std::string author{};
  std::string comment{};
  std::vector<std::string> tags{};
  bool is_default = false;

  bool operator==(const PresetMeta&) const = default;
};

}  // namespace varne
