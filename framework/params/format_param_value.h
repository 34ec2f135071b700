#pragma once

#include <string>

#include "framework/params/param_info.h"

namespace varne {

// The display text of a plain value, by the parameter's unit and whole-number flag.
std::string format_param_value(const ParamInfo& info, double plain);

}  // namespace varne
