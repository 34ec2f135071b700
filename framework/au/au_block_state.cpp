#include "framework/au/au_block_state.h"

#include <algorithm>

namespace varne::au {

namespace {

// A taken state leaves in three pieces (values, custom blob, persist blob); room for a few
// states covers a worker that lags a little.
constexpr std::size_t kRetiredSlots = 12;

}  // namespace

AuBlockState::AuBlockState(std::span<const ParamInfo> infos, std::uint32_t granularity)
    : sample_accurate(infos),
      split_granularity(std::max<std::uint32_t>(granularity, 1)),
      retired(Handover::create(kRetiredSlots)) {}

}  // namespace varne::au
