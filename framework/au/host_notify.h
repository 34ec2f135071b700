#pragma once

#include <cstdint>

namespace varne::au {

// Gesture kinds of a version 3 extension's gesture function.
enum : std::uint32_t { kV3ValueChange = 0, kV3GestureBegin = 1, kV3GestureEnd = 2 };

// The component's host notifications, which the framework side calls with an instance's context:
// parameter values and gestures towards the host's listeners, and the gestures of a bound
// version 3 extension. The component installs them when the library loads; until then (and in
// tests without a component) nothing is notified.
struct HostNotify {
  void (*set_param)(void* context, std::uint32_t id, float value) = nullptr;
  void (*begin_gesture)(void* context, std::uint32_t id) = nullptr;
  void (*end_gesture)(void* context, std::uint32_t id) = nullptr;
  void (*latency_changed)(void* context) = nullptr;
  void (*v3_gesture)(void* context, std::uint32_t id, std::uint32_t kind, float value) = nullptr;
};

void install_host_notify(const HostNotify& notify);
const HostNotify& host_notify();

}  // namespace varne::au
