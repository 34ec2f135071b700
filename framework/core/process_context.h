#pragma once

#include <cstddef>
#include <cstdint>

#include "framework/core/event_list.h"
#include "framework/core/process_mode.h"
#include "framework/core/task_spawners.h"
#include "framework/core/transport_info.h"
#include "framework/utils/function_ref.h"

namespace varne {

// The result of one process call. Only the normal status occurs in this system.
enum class ProcessStatus : std::uint8_t { Normal = 0 };

// What one process call receives besides its audio and input events. Built per block or chunk on
// the audio thread, so its callbacks are non-owning references.
struct ProcessContext {
  TransportInfo transport;   // valid at the first frame of this call
  EventList& output_events;  // offsets relative to the first frame of this call
  double sample_rate = 44100.0;
  std::size_t num_samples = 0;
  FnRef<double(std::uint32_t)> param_reader{};       // plain value of a parameter id
  FnRef<void(std::uint32_t, float)> meter_writer{};  // meter id, value
  const TaskSpawnerList* task_spawners = nullptr;    // null: none
  ProcessMode mode = ProcessMode::Realtime;
};

}  // namespace varne
