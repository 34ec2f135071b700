/*
 * Keeps the host's render notifiers and property listeners in fixed arrays, so registering one
 * allocates nothing. Notifier changes are wrapped in begin_change and end_change, which make a
 * counter odd and then even again, and copy uses that counter to discard what it read during a
 * change. Changes rely on a single writer at a time, as the counter is loaded and stored in
 * separate steps. The listeners have no such protection and stay on one thread.
 */
#include "framework/au/shim/au_render_notifiers.h"

#include <algorithm>

namespace varne::au_shim {

namespace {

// Bounded so that the render thread gives up instead of spinning while a change is under way.
constexpr int kCopyAttempts = 4;

// The sequence protocol of the transport slot: ThreadSanitizer does not model fences, so in its
// builds the entries carry the ordering themselves.
#if defined(__SANITIZE_THREAD__)
constexpr auto kEntryStore = std::memory_order_release;
constexpr auto kEntryLoad = std::memory_order_acquire;
void notifier_fence(std::memory_order) {}
#else
constexpr auto kEntryStore = std::memory_order_relaxed;
constexpr auto kEntryLoad = std::memory_order_relaxed;
void notifier_fence(std::memory_order order) { std::atomic_thread_fence(order); }
#endif

}  // namespace

void RenderNotifiers::begin_change() {
  counter_.store(counter_.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
  // Keeps the odd counter ahead of the entry writes: a reader that picked up a new entry then also
  // sees the counter moved when it checks again.
  notifier_fence(std::memory_order_release);
}

void RenderNotifiers::end_change() {
  // Release order, so a reader that sees the even value also sees the entries written before it.
  counter_.store(counter_.load(std::memory_order_relaxed) + 1, std::memory_order_release);
}

RenderNotifiers::Entry RenderNotifiers::entry(std::size_t i) const {
  return Entry{procs_[i].load(kEntryLoad), users_[i].load(kEntryLoad)};
}

void RenderNotifiers::set_entry(std::size_t i, Entry e) {
  procs_[i].store(e.proc, kEntryStore);
  users_[i].store(e.user, kEntryStore);
}

vau_status RenderNotifiers::add(vau_render_fn proc, void* user) {
  if (!proc) return VAU_ERR_INVALID_PARAMETER;
  const std::uint32_t n = count_.load(std::memory_order_relaxed);
  // Looked up before the capacity test, so adding a known pair succeeds even when the table is
  // full.
  for (std::uint32_t i = 0; i < n; ++i) {
    const Entry e = entry(i);
    if (e.proc == proc && e.user == user) return VAU_OK;
  }
  if (n >= kCapacity) return VAU_ERR_NO_MEMORY;
  begin_change();
  set_entry(n, Entry{proc, user});
  count_.store(n + 1, kEntryStore);
  end_change();
  return VAU_OK;
}

void RenderNotifiers::remove(vau_render_fn proc, void* user) {
  const std::uint32_t n = count_.load(std::memory_order_relaxed);
  for (std::uint32_t i = 0; i < n; ++i) {
    const Entry e = entry(i);
    if (e.proc != proc || e.user != user) continue;
    begin_change();
    // Shifting keeps the calling order: removing A from A, B, C gives B, C, C, then the last slot
    // is cleared and the count becomes 2.
    for (std::uint32_t k = i; k + 1 < n; ++k) set_entry(k, entry(k + 1));
    set_entry(n - 1, Entry{});
    count_.store(n - 1, kEntryStore);
    end_change();
    return;
  }
}

bool RenderNotifiers::copy(Copy& out) const {
  for (int attempt = 0; attempt < kCopyAttempts; ++attempt) {
    const std::uint32_t before = counter_.load(std::memory_order_acquire);
    if (before % 2 != 0) continue;
    const std::size_t n = std::min<std::size_t>(count_.load(kEntryLoad), kCapacity);
    for (std::size_t i = 0; i < n; ++i) out.entries[i] = entry(i);
    // Keeps the entry loads above from moving past the second counter check, which would otherwise
    // prove nothing.
    notifier_fence(std::memory_order_acquire);
    if (counter_.load(std::memory_order_relaxed) != before) continue;
    out.count = n;
    return true;
  }
  // Entries may hold a discarded mix by now; a zero count keeps them from being used.
  out.count = 0;
  return false;
}

void PropertyListeners::add(std::uint32_t property, vau_property_listener_fn proc, void* user) {
  if (count_ >= kCapacity) return;
  listeners_[count_++] = Listener{property, proc, user};
}

void PropertyListeners::remove(std::uint32_t property, vau_property_listener_fn proc, void* user) {
  for (std::size_t i = 0; i < count_; ++i) {
    const Listener& l = listeners_[i];
    if (l.property != property || l.proc != proc || l.user != user) continue;
    // Order is not kept: removing A from A, B, C leaves C, B. When the match is the last entry, it
    // is copied onto itself and then cleared.
    listeners_[i] = listeners_[count_ - 1];
    listeners_[--count_] = Listener{};
    return;
  }
}

void PropertyListeners::notify(vau_unit unit, std::uint32_t property) const {
  for (std::size_t i = 0; i < count_; ++i) {
    const Listener& l = listeners_[i];
    if (l.property == property && l.proc) l.proc(l.user, unit, property, 0, 0);
  }
}

}  // namespace varne::au_shim
