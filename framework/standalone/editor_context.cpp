/*
 * Builds the editor's context as a set of closures over shared parts of the host. The parameter
 * set and meter store are taken from the runtime once, under its lock, and used without it
 * afterwards; reading state takes the lock on each call. The closures own what they capture, so
 * they stay usable after this function returns.
 */
#include "framework/standalone/editor_context.h"

#include <optional>
#include <string>

namespace dobrix::varne_standalone::windowed {

varne::PluginContext synthesize_editor_context(std::shared_ptr<RuntimeLock> runtime,
                                               Transport transport,
                                               std::shared_ptr<StateQueue> state_queue,
                                               std::shared_ptr<ResizeRequest> resize_request) {
  std::shared_ptr<varne::Params> params;
  std::shared_ptr<varne::MeterStore> meters;
  {
    // The inner block releases the lock before the closures are built.
    auto guard = runtime->lock();
    if (guard.ok() && *guard) {
      params = (*guard)->params();
      meters = (*guard)->meters();
    }
  }

  // Without a parameter set (the runtime lock was poisoned, or held no runtime) the parameter
  // closures answer with defaults, as get_state does, so the editor goes on.
  varne::BridgeClosures c;
  // No host application to tell about gestures.
  c.begin_edit = [](std::uint32_t) {};
  c.set_param = [params](std::uint32_t id, double normalized) {
    if (params) params->set_normalized(id, normalized);
  };
  c.end_edit = [](std::uint32_t) {};
  c.request_resize = [resize_request](std::uint32_t width, std::uint32_t height) {
    // A zero side is refused, which also keeps the packed value from being 0, the mark for no
    // request.
    if (width == 0 || height == 0) return false;
    // Widened first, because shifting a 32-bit value by 32 is undefined. One store carries both
    // sides, so 800 by 600 cannot be read as the width of one request with the height of another.
    resize_request->store(std::uint64_t{width} << 32 | height);
    return true;
  };
  c.get_param = [params](std::uint32_t id) {
    return params ? params->get_normalized(id).value_or(0.0) : 0.0;
  };
  c.get_param_plain = [params](std::uint32_t id) {
    return params ? params->get_plain(id).value_or(0.0) : 0.0;
  };
  c.format_param = [params](std::uint32_t id) {
    if (!params) return std::string();
    double plain = params->get_plain(id).value_or(0.0);
    return params->format_value(id, plain).value_or(std::string());
  };
  c.get_meter = [meters](std::uint32_t id) { return meters ? meters->read(id) : 0.0f; };
  c.get_state = [runtime] {
    auto guard = runtime->lock();
    if (!guard.ok() || !*guard) return std::vector<std::uint8_t>{};
    // The guard is held until the state has been read.
    return varne::read_custom_state_offthread(**guard);
  };
  c.set_state = [state_queue](const std::vector<std::uint8_t>& bytes) {
    state_queue->force_push(bytes);
  };
  c.transport = [transport] { return std::optional<varne::TransportInfo>(transport.snapshot()); };
  // Moving params is fine only here, after the closures have taken their copies.
  return varne::from_closures(std::move(c), std::move(params));
}

}  // namespace dobrix::varne_standalone::windowed
