#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/standalone/runtime_lock.h"
#include "framework/standalone/transport.h"
#include "framework/ui/plugin_context.h"
#include "framework/utils/force_ring.h"

namespace dobrix::varne_standalone::windowed {

// A size the editor asked for: width in the high and height in the low 32 bits, in points; 0
// when nothing is asked. Written from any thread, taken by the window's frame.
using ResizeRequest = std::atomic<std::uint64_t>;

// State bytes the editor sets, on their way to the audio callback; a newer state replaces one
// not taken yet.
using StateQueue = varne::ForceRing<std::vector<std::uint8_t>>;

// The editor's road back to the standalone host: parameters go straight to the parameter set,
// meters come from the runtime's store, state is read under the runtime lock and written through
// the queue, resizes go to the window through the request cell.
varne::PluginContext synthesize_editor_context(std::shared_ptr<RuntimeLock> runtime,
                                               Transport transport,
                                               std::shared_ptr<StateQueue> state_queue,
                                               std::shared_ptr<ResizeRequest> resize_request);

}  // namespace dobrix::varne_standalone::windowed
