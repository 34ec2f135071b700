/*
 * Passes render results on to the instance's notifier, if it has one, waking it at most once per
 * batch of parameter changes.
 */
#include "framework/au/au_block_notify.h"

#include <variant>

#include "framework/au/param_notifier.h"

namespace varne::au {

void hand_params_to_notifier(AuInstance& instance, const EventList& output_events) {
  ParamNotifier* notifier = instance.notifier.get();
  if (notifier == nullptr) return;
  bool pushed = false;
  for (const Event& event : output_events.events) {
    const auto* change = std::get_if<ParamChange>(&event.body);
    if (change == nullptr) continue;
    pushed |= notifier->push(change->id, static_cast<float>(change->value));
  }
  if (pushed) notifier->wake();
}

void store_latency(AuInstance& instance, std::uint32_t latency) {
  // The exchange stores the new value and yields the old one in a single step, so an unchanged
  // latency ends here.
  if (instance.latency.exchange(latency, std::memory_order_relaxed) == latency) return;
  if (instance.notifier) instance.notifier->notify_latency();
}

}  // namespace varne::au
