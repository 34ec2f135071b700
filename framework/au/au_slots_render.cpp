#include <algorithm>

#include "framework/au/au_slots.h"

namespace varne::au {

// The audio path's slots. Until rendering is built, a block is silence and the plug-in emits
// nothing.

void cb_process(void* /*ctx*/, const float* const* /*inputs*/, float* const* outputs,
                std::uint32_t /*input_count*/, std::uint32_t output_count, std::uint32_t frames,
                const AuMidiEvent* /*midi*/, std::uint32_t /*midi_count*/,
                const AuUmpEntry* /*ump*/, std::uint32_t /*ump_count*/,
                const AuParamEvent* /*params*/, std::uint32_t /*param_count*/,
                const AuTransport* /*transport*/) noexcept {
  if (outputs == nullptr) return;
  for (std::uint32_t channel = 0; channel < output_count; ++channel) {
    if (outputs[channel] != nullptr) std::fill_n(outputs[channel], frames, 0.0f);
  }
}

std::uint32_t cb_output_event_count(void* /*ctx*/) noexcept { return 0; }

void cb_output_event_at(void* /*ctx*/, std::uint32_t /*index*/, AuMidiEvent* /*out*/) noexcept {}

std::uint32_t cb_output_sysex_count(void* /*ctx*/) noexcept { return 0; }

void cb_output_sysex_at(void* /*ctx*/, std::uint32_t /*index*/, std::uint32_t* /*out_offset*/,
                        const std::uint8_t** /*out_bytes*/, std::uint32_t* /*out_len*/) noexcept {}

std::uint32_t cb_output_ump_count(void* /*ctx*/, std::uint32_t /*protocol*/) noexcept { return 0; }

void cb_output_ump_at(void* /*ctx*/, std::uint32_t /*protocol*/, std::uint32_t /*index*/,
                      AuUmpOutput* /*out*/) noexcept {}

}  // namespace varne::au
