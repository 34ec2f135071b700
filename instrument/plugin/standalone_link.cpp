#include "instrument/plugin/standalone_link.h"

#include <atomic>

namespace dobrix {
namespace {

// Constant-initialised and trivially destroyed: threads that outlive main may still load it.
std::atomic<const StandaloneLink*> g_link{nullptr};

}  // namespace

void install_standalone_link(const StandaloneLink* link) {
  g_link.store(link, std::memory_order_release);
}

const StandaloneLink* standalone_link() { return g_link.load(std::memory_order_acquire); }

}  // namespace dobrix
