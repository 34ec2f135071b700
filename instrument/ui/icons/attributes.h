#pragma once

#include <optional>
#include <string_view>

#include "instrument/ui/icons/fallible.h"
#include "instrument/ui/icons/tag.h"

namespace dobrix::icons {

// The element's attributes without "style", followed by the declarations of its first "style"
// attribute (names trimmed and lowercased, values trimmed), so that walking the list in order
// lets a declaration override the attribute of the same name.
Attributes merge_style(const Attributes& attributes);

// The value of the last attribute called `name`, if any.
std::optional<std::string_view> last_attribute(const Attributes& attributes, std::string_view name);

// The first number of a single-number value ("2px" reads 2), or "expected a number in {value}".
Fallible<float> number_value(std::string_view value);

// The first number of the last attribute called `name`; none when it is absent.
Fallible<std::optional<float>> attr_f32(const Attributes& attributes, std::string_view name);

}  // namespace dobrix::icons
