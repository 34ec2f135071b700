#pragma once

namespace dobrix::varne_standalone {

// Ends the process with `status` once its JACK clients are closed (closing_at_exit, within its
// deadline) and standard output and standard error are flushed. The device callbacks and the
// threads left behind are never joined, so the program leaves without running static
// destructors under them.
[[noreturn]] void exit_process(int status);

}  // namespace dobrix::varne_standalone
