/*
 * Gathers the flagged ids once and sorts them, so a lookup is a binary search.
 */
#include "framework/core/sample_accurate_ids.h"

#include <algorithm>
#include <unordered_set>

namespace varne {

SampleAccurateIds::SampleAccurateIds(std::span<const ParamInfo> infos) {
  std::unordered_set<std::uint32_t> seen;
  for (const ParamInfo& info : infos) {
    // Noted before the flag is tested, so an unflagged first description of id 7 shuts out a
    // flagged second one.
    if (!seen.insert(info.id).second) continue;
    if (info.flags & ParamInfo::SAMPLE_ACCURATE) ids_.push_back(info.id);
  }
  std::sort(ids_.begin(), ids_.end());
}

bool SampleAccurateIds::contains(std::uint32_t id) const {
  return !ids_.empty() && std::binary_search(ids_.begin(), ids_.end(), id);
}

}  // namespace varne
