#pragma once

#include <limits>

namespace dobrix::testing {

// Values that a robust kernel must survive.
inline constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
inline constexpr float kInf = std::numeric_limits<float>::infinity();

}  // namespace dobrix::testing
