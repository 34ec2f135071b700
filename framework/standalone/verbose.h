#pragma once

namespace dobrix::varne_standalone::cli {

// The process-wide verbose flag: status chatter prints only when it is set. Written once at
// start-up before any other thread of the host exists, read from any thread.
void set_verbose(bool on);
bool is_verbose();

}  // namespace dobrix::varne_standalone::cli
