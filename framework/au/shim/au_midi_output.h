#pragma once

#include <cstdint>

#include "framework/au/platform/vau_platform.h"
#include "framework/au/shim/au_shim_instance.h"

namespace varne::au_shim {

// Sends the block's output MIDI (channel messages, then system exclusive wrapped in F0 ... F7,
// one packet each) to the host's MIDI output callback through the instance's packet list,
// offsets held inside the block. A full list is sent and started again; a message that still
// does not fit drops the rest of its kind, and a failing channel message drops the system
// exclusive too.
void send_midi_output(AuShimInstance& instance, std::uint32_t frames,
                      const vau_time_stamp* time_stamp);

}  // namespace varne::au_shim
