#pragma once

#include "framework/ui/painter.h"
#include "instrument/ui/icons/builder.h"

namespace dobrix::icons {

// An elliptical arc from the builder's current point to `end`, flattened into one segment per
// tenth of a half turn (2 to 48 segments) and added with line_to. Radii too small for the end
// points grow to fit; a radius near 0 makes a straight line.
void arc_to(Builder& builder, float rx, float ry, float rotation_degrees, bool large_arc,
            bool sweep, varne::Point end);

}  // namespace dobrix::icons
