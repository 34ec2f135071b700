#pragma once

#include <cstdint>
#include <span>

#include "framework/au/au_instance.h"

namespace varne::au {

// Queues one system-exclusive message from the host for the audio thread: a buffer from the
// free list takes the bytes and the offset and goes to the pending queue. Without a free buffer
// the message is dropped; a buffer the pending queue refuses goes back to the free list.
void queue_sysex_input(SysExQueue& free_list, SysExQueue& pending, std::uint32_t offset,
                       std::span<const std::uint8_t> bytes);

}  // namespace varne::au
