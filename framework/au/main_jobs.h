#pragma once

#include <cstdint>
#include <memory>

#include "framework/au/au_instance.h"

namespace varne::au {

using MainJobFn = void (*)(void* context);

// Posts `job` with `context` to the host's main queue: at once for a delay of 0, else after
// min(delay, the largest signed 64-bit value) nanoseconds. The job holds a reference to the
// instance's alive flag and runs under its mutex only while the instance lives; a job of a
// destroyed instance does nothing.
void on_main_queue(std::shared_ptr<AliveFlag> alive, void* context, std::uint64_t delay_ns,
                   MainJobFn job);

// Whether the caller is the process's main thread (the one that drains the main queue).
bool is_main_thread();

}  // namespace varne::au
