#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "framework/au/platform/vau_platform.h"

namespace varne::au_shim {

// The host's render notifiers: changed on the host's main thread, copied on the render thread
// without a lock. A change counter is odd while a change is under way; the render thread keeps a
// copy only when the counter was even and did not move while it copied (at most 4 tries), so it
// never calls a half-written entry. Entries are atomics: a copy that races a change is thrown
// away, but reading it must still be defined.
class RenderNotifiers {
 public:
  static constexpr std::size_t kCapacity = 32;

  struct Entry {
    vau_render_fn proc = nullptr;
    void* user = nullptr;
  };
  struct Copy {
    std::array<Entry, kCapacity> entries{};
    std::size_t count = 0;
  };

  // 0; VAU_ERR_INVALID_PARAMETER for a null procedure; VAU_ERR_NO_MEMORY when 32 are registered.
  // A pair already registered stays once.
  vau_status add(vau_render_fn proc, void* user);
  // Removes the first matching pair; later entries move down.
  void remove(vau_render_fn proc, void* user);

  // A consistent copy for the render thread; false when every try met a change.
  bool copy(Copy& out) const;

  std::uint32_t change_counter() const { return counter_.load(std::memory_order_relaxed); }

 private:
  void begin_change();
  void end_change();
  Entry entry(std::size_t i) const;
  void set_entry(std::size_t i, Entry e);

  std::array<std::atomic<vau_render_fn>, kCapacity> procs_{};
  std::array<std::atomic<void*>, kCapacity> users_{};
  std::atomic<std::uint32_t> count_{0};
  std::atomic<std::uint32_t> counter_{0};
};

// The host's property listeners: main thread only. Only PresentPreset and
// MaximumFramesPerSlice are ever told.
class PropertyListeners {
 public:
  static constexpr std::size_t kCapacity = 32;

  // A 33rd listener is ignored.
  void add(std::uint32_t property, vau_property_listener_fn proc, void* user);
  // Removes the first exact match, moving the last entry into its place.
  void remove(std::uint32_t property, vau_property_listener_fn proc, void* user);
  // Calls every listener of the property with scope 0 and element 0.
  void notify(vau_unit unit, std::uint32_t property) const;
  std::size_t size() const { return count_; }

 private:
  struct Listener {
    std::uint32_t property = 0;
    vau_property_listener_fn proc = nullptr;
    void* user = nullptr;
  };
  std::array<Listener, kCapacity> listeners_{};
  std::size_t count_ = 0;
};

}  // namespace varne::au_shim
