#pragma once

#include "instrument/ui/icons/geom.h"
#include "instrument/ui/icons/icon.h"

namespace dobrix::icons {

// The icon's parsed geometry, shared and never freed. The first call for an icon parses its
// embedded text once per process (other threads asking meanwhile wait for that result); a text
// that fails prints one line on standard error and leaves the empty 32 by 16 fallback. An index
// beyond its set gives the empty fallback as well.
const Geom& geometry(Icon icon);

}  // namespace dobrix::icons
