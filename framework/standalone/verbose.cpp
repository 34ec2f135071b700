#include "framework/standalone/verbose.h"

#include <atomic>

namespace dobrix::varne_standalone::cli {

namespace {
// Relaxed is enough: the flag is set before the threads that read it are started.
std::atomic<bool> g_verbose{false};
}  // namespace

void set_verbose(bool on) { g_verbose.store(on, std::memory_order_relaxed); }

bool is_verbose() { return g_verbose.load(std::memory_order_relaxed); }

}  // namespace dobrix::varne_standalone::cli
