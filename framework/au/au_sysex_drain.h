#pragma once

#include "framework/au/au_instance.h"
#include "framework/core/event_list.h"

namespace varne::au {

// Render thread: every pending system-exclusive message into the block's input list at its
// offset, its buffer back to the free list. Allocates and frees nothing.
void drain_sysex_input(SysExQueue& free_list, SysExQueue& pending, EventList& list);

// Render thread: the pending messages are dropped unread, their buffers returned.
void discard_sysex_input(SysExQueue& free_list, SysExQueue& pending);

}  // namespace varne::au
