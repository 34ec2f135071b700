#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "instrument/ui/icons/builder.h"

namespace dobrix::icons {

// Feeds the commands of one path's "d" value into the builder and finishes it; the message of
// the first problem, or none. What was emitted before a problem stays in the builder's output.
std::optional<std::string> read_path_data(std::string_view d, Builder& builder);

}  // namespace dobrix::icons
