#pragma once

// A component process for shim tests: a made-up descriptor, parameter table and callback table
// whose slots record what the shim hands them. The fake context's block runs the framework's
// input steps, so the events an instrument would see can be checked without an instrument.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/au/au_abi.h"
#include "framework/au/au_output_events.h"
#include "framework/au/shim/au_component.h"
#include "framework/au/shim/au_shim_process.h"
#include "framework/core/event_list.h"
#include "framework/core/sysex_assembler.h"

namespace varne::au_shim::testing {

struct FakeContext {
  // What the last block saw.
  std::uint32_t blocks = 0;
  std::uint32_t frames = 0;
  std::uint32_t input_count = 0;
  std::uint32_t output_count = 0;
  std::vector<std::vector<float>> inputs;  // copies of the input channels
  std::vector<AuMidiEvent> midi;
  std::vector<AuParamEvent> params;
  AuTransport transport{};
  EventList events = EventList::with_capacity(2048);  // the framework's view of the inputs
  SysExAssembler assembler = SysExAssembler::with_capacity(1024);
  std::vector<AuUmpEntry> ump_next;  // handed to the next block as UMP input
  std::vector<std::vector<std::uint8_t>> sysex_in;  // slot 25, taken by the next block
  float output_value = 0.25f;                       // what the block writes to every output

  // Output events the output slots read.
  EventList output = EventList::with_capacity(2048);
  au::OutputCursor midi_cursor;
  au::OutputCursor sysex_cursor;

  std::uint32_t resets = 0;
  std::uint32_t reset_frames = 0;
  double reset_rate = 0.0;
  std::function<void()> on_reset;  // runs inside slot 3

  std::vector<std::pair<std::uint32_t, double>> set_calls;
  std::vector<std::string> presets;
  std::vector<std::string> loaded_states;
  std::uint32_t render_mode = 0;
};

// The made-up component: descriptor fields and parameters chosen by each test before `process()`.
struct FakeComponent {
  FakeComponent();

  AuComponentDescriptor descriptor{};
  std::vector<AuParamDescriptor> params;
  std::vector<std::uint16_t> layout_in;
  std::vector<std::uint16_t> layout_out;
  AuCallbacks callbacks{};

  // A process object over the records as they stand now.
  std::unique_ptr<ShimProcess> process();
};

// Contexts the fake slot 1 made, in order; slot 2 leaves them (tests read them after Close).
std::vector<std::unique_ptr<FakeContext>>& fake_contexts();

}  // namespace varne::au_shim::testing
