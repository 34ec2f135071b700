#pragma once

#include <cstdint>
#include <span>

#include "framework/au/au_abi.h"
#include "framework/au/au_instance.h"

namespace varne::au {

// Renders one block of an instance (slot 4's body): the host's pending state, its system
// exclusive, MIDI, packets and parameter changes become the block's events in offset order; the
// runtime runs over the host's channels through the chunked processor with the host's transport;
// latency and tail are refreshed. Before the first reset, and for more frames than the reset
// prepared, the outputs are silence. A fault prints "[varne AU] panic in process() for ..." and
// leaves the block silent.
void run_audio_block(AuInstance& instance, const float* const* inputs, float* const* outputs,
                     std::uint32_t input_count, std::uint32_t output_count, std::uint32_t frames,
                     std::span<const AuMidiEvent> midi, std::span<const AuUmpEntry> ump,
                     std::span<const AuParamEvent> params, const AuTransport* transport) noexcept;

}  // namespace varne::au
