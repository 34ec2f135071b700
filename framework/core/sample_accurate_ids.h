#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "framework/params/param_info.h"

namespace varne {

// The ids of the parameters whose changes split a block, taken once per stream from the
// descriptions. Block splitting asks for every parameter change; scanning a thousand descriptions
// each time would cost more than the block. For an id described twice the first description
// decides, as a search from the front would find it.
class SampleAccurateIds {
 public:
  SampleAccurateIds() = default;
  explicit SampleAccurateIds(std::span<const ParamInfo> infos);

  // Whether `id` names a described parameter with the SAMPLE_ACCURATE flag.
  bool contains(std::uint32_t id) const;

 private:
  std::vector<std::uint32_t> ids_;  // sorted
};

}  // namespace varne
