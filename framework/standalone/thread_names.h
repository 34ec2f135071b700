#pragma once

#include <string_view>

namespace dobrix::varne_standalone {

// The standalone's own threads, by their full names; the system shows them in the short form of
// `system_thread_name` (spawn_named.h).
inline constexpr std::string_view kMidiThreadName = "varne-standalone-midi";
inline constexpr std::string_view kInputThreadName = "varne-standalone-input";
inline constexpr std::string_view kOutputThreadName = "varne-standalone-output";
// Closes the JACK clients at exit, which a stuck server may hold for good.
inline constexpr std::string_view kExitThreadName = "varne-standalone-exit";
// Waits for an ending signal, then closes the JACK clients and ends the process by it.
inline constexpr std::string_view kSignalThreadName = "varne-standalone-signal";
// Opens the JACK lister's client, which a stuck server may hold for good.
inline constexpr std::string_view kJackOpenThreadName = "varne-standalone-jack";

}  // namespace dobrix::varne_standalone
