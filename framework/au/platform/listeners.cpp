// The host's event listeners: parameter values, gestures and property changes.

#include <mutex>
#include <utility>
#include <vector>

#include "framework/au/platform/vau_platform.h"

namespace {

using Listener = std::pair<vau_listener_fn, void*>;

struct Listeners {
  std::mutex lock;
  std::vector<Listener> list;
};

Listeners& listeners() {
  static auto* l = new Listeners;
  return *l;
}

}  // namespace

extern "C" {

void vau_listener_add(vau_listener_fn listener, void* user) {
  if (!listener) return;
  Listeners& l = listeners();
  std::lock_guard guard(l.lock);
  for (const Listener& entry : l.list) {
    if (entry == Listener{listener, user}) return;
  }
  l.list.emplace_back(listener, user);
}

void vau_listener_remove(vau_listener_fn listener, void* user) {
  Listeners& l = listeners();
  std::lock_guard guard(l.lock);
  std::erase(l.list, Listener{listener, user});
}

void vau_event_notify(const vau_event* event) {
  if (!event) return;
  std::vector<Listener> copy;
  {
    Listeners& l = listeners();
    std::lock_guard guard(l.lock);
    copy = l.list;
  }
  // Called outside the lock, so that a listener may add or remove listeners itself.
  for (const auto& [listener, user] : copy) listener(user, event);
}

}  // extern "C"
