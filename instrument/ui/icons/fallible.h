#pragma once

#include "framework/utils/fallible.h"

namespace dobrix::icons {

// A value or the message of the first problem met while reading an icon.
template <typename T>
using Fallible = varne::Fallible<T>;

}  // namespace dobrix::icons
