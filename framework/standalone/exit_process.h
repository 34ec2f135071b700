#pragma once

namespace dobrix::varne_standalone {

// Ends the process with `status` once standard output and standard error are flushed. The output
// worker, the MIDI thread and the device callbacks are never joined, so the program leaves
// without running static destructors under them.
[[noreturn]] void exit_process(int status);

}  // namespace dobrix::varne_standalone
