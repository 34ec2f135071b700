#pragma once

#include <atomic>

namespace dobrix::files {

// Set while a dialog-driven file operation runs: at most one runs at a time in the process, and
// a request made while it is set is dropped. The editor's thread sets it, the worker clears it.
extern std::atomic<bool> BUSY;

}  // namespace dobrix::files
