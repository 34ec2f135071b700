#pragma once

namespace dobrix::varne_standalone {

// From now on, the first SIGINT or SIGTERM (one the process was started ignoring stays ignored)
// closes the JACK clients (closing_at_exit, within its deadline) on a thread of its own, then
// ends the process by that signal, as its default action would have; a second one meanwhile ends
// it at once. Called before a run opens its first client, whatever the run then does; later calls
// do nothing. When no thread can be started the signals keep their default action.
void end_on_signals();

// The first SIGINT or SIGTERM heard since `end_on_signals`, or 0.
int heard_signal();

// Sleeps until a signal or another thread ends the process.
[[noreturn]] void sleep_until_the_end();

}  // namespace dobrix::varne_standalone
