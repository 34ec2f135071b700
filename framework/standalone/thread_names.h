#pragma once

#include <string_view>

namespace dobrix::varne_standalone {

// The standalone's own threads, by their full names; the system shows them in the short form of
// `system_thread_name` (spawn_named.h).
inline constexpr std::string_view kMidiThreadName = "varne-standalone-midi";
inline constexpr std::string_view kInputThreadName = "varne-standalone-input";
inline constexpr std::string_view kOutputThreadName = "varne-standalone-output";

}  // namespace dobrix::varne_standalone
