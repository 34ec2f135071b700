#pragma once

#include <cstdint>

#include "framework/core/fnv1a.h"

namespace dobrix::files {

// The stamp of a kit without missing or loose samples: FNV-1a 64 over nothing, its offset basis.
// The stamps of the samples fold their words into it.
inline constexpr std::uint64_t EMPTY_STAMP = varne::fnv1a64({});

}  // namespace dobrix::files
