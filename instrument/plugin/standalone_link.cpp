#include "instrument/plugin/standalone_link.h"

#include <atomic>

namespace dobrix {
namespace {

// Constant-initialised and trivially destroyed: threads that outlive main may still load it.
std::atomic<const StandaloneLink*> g_link{nullptr};

// Never destroyed, for the same reason.
std::shared_mutex& holds() {
  static auto* const mutex = new std::shared_mutex;
  return *mutex;
}

}  // namespace

void install_standalone_link(const StandaloneLink* link) {
  const std::unique_lock lock(holds());
  g_link.store(link, std::memory_order_release);
}

std::shared_lock<std::shared_mutex> hold_standalone_link() {
  return std::shared_lock(holds());
}

const StandaloneLink* standalone_link() { return g_link.load(std::memory_order_acquire); }

}  // namespace dobrix
