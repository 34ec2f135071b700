#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "instrument/ui/icons/geom.h"
#include "instrument/ui/icons/tag.h"

namespace dobrix::icons {

// Whether the element is one of the shapes that add outlines.
bool is_shape(std::string_view name);

// Adds the outline of a shape element, read from its own attributes and drawn with its resolved
// style, to the geometry; the message of the first problem, or none.
std::optional<std::string> add_shape(const Tag& element, const Style& style, Geom& geom);

}  // namespace dobrix::icons
