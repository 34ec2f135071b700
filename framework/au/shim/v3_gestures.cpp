/*
 * Routes a gesture to the function bound to its context. A non-null context marks a slot as taken:
 * bind claims a free one by compare-exchange before filling it, and gesture passes over a slot
 * whose function is still null.
 */
#include "framework/au/shim/v3_gestures.h"

namespace varne::au {

void V3GestureTable::bind(void* context, void* user, V3GestureFn fn) {
  if (context == nullptr || fn == nullptr) return;
  for (Binding& b : bindings_) {
    if (b.context.load() == context) {
      b.user.store(user);
      b.fn.store(fn);
      return;
    }
  }
  for (Binding& b : bindings_) {
    void* free = nullptr;
    if (b.context.compare_exchange_strong(free, context)) {
      b.user.store(user);
      b.fn.store(fn);
      return;
    }
  }
}

void V3GestureTable::unbind(void* context) {
  if (context == nullptr) return;
  for (Binding& b : bindings_) {
    if (b.context.load() != context) continue;
    // The context goes last, so bind cannot claim the slot until its function and user are
    // cleared.
    b.fn.store(nullptr);
    b.user.store(nullptr);
    b.context.store(nullptr);
  }
}

void V3GestureTable::gesture(void* context, std::uint32_t id, std::uint32_t kind,
                             float value) const {
  if (context == nullptr) return;
  for (const Binding& b : bindings_) {
    if (b.context.load() != context) continue;
    V3GestureFn fn = b.fn.load();
    if (fn == nullptr) continue;
    fn(b.user.load(), id, kind, value);
    return;
  }
}

}  // namespace varne::au
