#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string_view>
#include <thread>

#include "framework/utils/mpmc_queue.h"
#include "framework/utils/parker.h"

namespace varne::au {

// Where a notifier's news go: the host-notification functions of the component, with the
// instance's context.
struct NotifierSink {
  void (*set_param)(void* context, std::uint32_t id, float value) = nullptr;
  void (*latency_changed)(void* context) = nullptr;
};

// One thread per instance that tells the host about parameter changes the plug-in made itself
// and about latency changes, so that the render thread never calls the host. The render thread
// is the only producer: it pushes, then wakes the thread once per block; the thread drains,
// parks, and drains once more after it was told to stop.
class ParamNotifier {
 public:
  static constexpr std::size_t kCapacity = 256;
  static constexpr std::string_view kThreadName = "varne-au-param-notify";

  struct Notice {
    std::uint32_t id = 0;
    float value = 0.0f;
  };

  // A running notifier for `context`; none when the system refuses the thread (then the host
  // hears nothing of the plug-in's own changes).
  static std::unique_ptr<ParamNotifier> spawn(void* context, NotifierSink sink);
  // Stops the thread: stop flag, wake, join.
  ~ParamNotifier();
  ParamNotifier(const ParamNotifier&) = delete;
  ParamNotifier& operator=(const ParamNotifier&) = delete;

  // Render thread: false when the queue is full (the change is dropped).
  bool push(std::uint32_t id, float value) { return queue_.push(Notice{id, value}); }
  // Render thread: after a block that pushed something.
  void wake() { parker_.unpark(); }
  // Raises the latency flag; wakes the thread only when the flag was clear.
  void notify_latency();

  // Whether the thread sleeps now (for tests).
  bool parked() const { return parked_.load(); }

 private:
  ParamNotifier(void* context, NotifierSink sink) : context_(context), sink_(sink) {}
  void run();
  void drain();

  void* context_;
  NotifierSink sink_;
  MpmcQueue<Notice> queue_{kCapacity};
  std::atomic<bool> stop_{false};
  std::atomic<bool> latency_{false};
  std::atomic<bool> parked_{false};
  Parker parker_;
  std::thread thread_;
};

}  // namespace varne::au
