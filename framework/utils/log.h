#pragma once

#include <functional>
#include <string_view>

namespace varne::log {

enum class Level { Warn, Error };

// Receives every message with its level and target ("varne_ui::editor"). Called on the thread
// that logs, under the facade's lock.
using Sink = std::function<void(Level level, std::string_view target, std::string_view text)>;

// The framework reports its diagnostics here. Nothing is installed by default, so messages go
// nowhere unless a program or a test installs a sink.
void warn(std::string_view target, std::string_view text);
void error(std::string_view target, std::string_view text);

// Replaces the sink (an empty one discards messages) and returns the previous one.
Sink set_sink(Sink sink);

}  // namespace varne::log
