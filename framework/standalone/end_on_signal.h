#pragma once

namespace dobrix::varne_standalone {

// SIGPIPE never ends the process: a write to a peer that went away (libjack writing to a JACK
// server that just died, from any of the program's threads) fails with EPIPE instead, which the
// writer handles. Called first thing in main, before any thread exists. The programs the process
// starts get the default action back (varne::SpawnSignals).
void ignore_broken_pipes();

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
