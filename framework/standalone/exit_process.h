#pragma once

#include <string>

namespace dobrix::varne_standalone {

// Ends the process with `status` once its JACK clients are closed (closing_at_exit, within its
// deadline) and standard output and standard error are flushed. The device callbacks and the
// threads left behind are never joined, so the program leaves without running static
// destructors under them. After a SIGINT or SIGTERM heard (end_on_signals) it ends the process
// by that signal instead: the user asked for that end, which another end under way (a start
// that fails as its clients close) must not turn into a status.
[[noreturn]] void exit_process(int status);

// Ends a start that failed with status 1 after the line "Error: {error}". A start that a SIGINT or
// SIGTERM cut short prints no error (its failure is the signal's doing) and ends by the signal.
[[noreturn]] void exit_failed_start(const std::string& error);

// Ends the process by `signal`, as its default action would, once standard output and standard
// error are flushed; the caller has closed the JACK clients.
[[noreturn]] void end_by_signal(int signal);

}  // namespace dobrix::varne_standalone
