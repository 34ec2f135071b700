// The allocator that the plug-in library and its host share for blocks that cross between them.

#include <atomic>
#include <cstdlib>

#include "framework/au/platform/vau_platform.h"

namespace {

std::atomic<std::size_t> g_live_blocks{0};

}  // namespace

extern "C" {

void* vau_alloc(size_t size) {
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block) g_live_blocks.fetch_add(1, std::memory_order_relaxed);
  return block;
}

void* vau_alloc_zeroed(size_t size) {
  void* block = std::calloc(1, size == 0 ? 1 : size);
  if (block) g_live_blocks.fetch_add(1, std::memory_order_relaxed);
  return block;
}

void vau_free(void* block) {
  if (!block) return;
  g_live_blocks.fetch_sub(1, std::memory_order_relaxed);
  std::free(block);
}

size_t vau_live_blocks(void) { return g_live_blocks.load(std::memory_order_relaxed); }

}  // extern "C"
