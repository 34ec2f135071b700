#pragma once

#include <cstdint>

#include "framework/au/au_instance.h"
#include "framework/core/event_list.h"

namespace varne::au {

// Render thread, after a block: every parameter change the plug-in made itself goes to the
// instance's notifier (a full queue drops the rest), which is woken when anything went in.
void hand_params_to_notifier(AuInstance& instance, const EventList& output_events);

// Render thread: stores the runtime's latency and raises the notifier's latency flag when it
// changed.
void store_latency(AuInstance& instance, std::uint32_t latency);

}  // namespace varne::au
