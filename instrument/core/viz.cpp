#include "instrument/core/viz.h"

#include <atomic>
#include <chrono>
#include <limits>

namespace dobrix {

namespace {

constexpr int64_t kUnset = std::numeric_limits<int64_t>::min();

// Constant-initialised, so the audio thread never meets a static-initialisation guard.
std::atomic<int64_t> g_start_ns{kUnset};

}  // namespace

uint32_t Viz::now_ms() {
  using namespace std::chrono;
  const int64_t now = duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
  int64_t start = g_start_ns.load(std::memory_order_acquire);
  // The first caller sets the start; a loser of the race reads the winner's value.
  if (start == kUnset && g_start_ns.compare_exchange_strong(start, now, std::memory_order_acq_rel))
    start = now;
  const auto elapsed = static_cast<uint64_t>(now - start);
  const uint64_t secs = elapsed / 1'000'000'000u;
  const uint64_t nanos = elapsed % 1'000'000'000u;
  const auto ms = static_cast<uint32_t>(secs * 1000u + nanos / 1'000'000u);
  return ms == 0 ? 1u : ms;
}

}  // namespace dobrix
