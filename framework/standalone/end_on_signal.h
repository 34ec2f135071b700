#pragma once

namespace dobrix::varne_standalone {

// Waits for SIGINT or SIGTERM (one the process was started ignoring stays ignored), closes the
// JACK clients (closing_at_exit, within its deadline), then ends the process by that signal, as
// its default action would have; a second one meanwhile ends it at once.
[[noreturn]] void end_on_signal();

}  // namespace dobrix::varne_standalone
