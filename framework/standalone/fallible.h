#pragma once

#include "framework/utils/fallible.h"

namespace dobrix::varne_standalone {

using ::varne::Fallible;

}  // namespace dobrix::varne_standalone
