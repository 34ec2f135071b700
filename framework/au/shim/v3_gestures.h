#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "framework/au/host_notify.h"

namespace varne::au {

using V3GestureFn = void (*)(void* user, std::uint32_t id, std::uint32_t kind, float value);

// Bindings of instance contexts to a version 3 extension's gesture function, so that the
// extension hears the editor's gestures too. A fixed table of plain atomics, no lock: bind and
// unbind run on the main thread, gestures on whichever thread the editor calls from.
class V3GestureTable {
 public:
  static constexpr std::size_t kBindings = 64;

  // Null context or function: ignored. A bound context gets the new user data and function;
  // else the first free binding takes it; with all taken, nothing is bound.
  void bind(void* context, void* user, V3GestureFn fn);
  // Clears the context's binding; null is ignored.
  void unbind(void* context);
  // Calls the first binding of the context that has a function; none: nothing.
  void gesture(void* context, std::uint32_t id, std::uint32_t kind, float value) const;

 private:
  struct Binding {
    std::atomic<void*> context{nullptr};
    std::atomic<void*> user{nullptr};
    std::atomic<V3GestureFn> fn{nullptr};
  };
  std::array<Binding, kBindings> bindings_;
};

}  // namespace varne::au
