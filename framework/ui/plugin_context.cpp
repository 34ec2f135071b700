#include "framework/ui/plugin_context.h"

#include <cstdio>

namespace varne {

PluginContext from_closures(BridgeClosures closures, std::shared_ptr<Params> params,
                            std::shared_ptr<const TaskSpawnerList> task_spawners) {
  return {std::make_shared<ClosureBridge>(std::move(closures)), std::move(params),
          std::move(task_spawners)};
}

std::shared_ptr<const EditorBridge> test_bridge(std::shared_ptr<const Params> params) {
  BridgeClosures c;
  c.begin_edit = [](std::uint32_t) {};
  c.set_param = [](std::uint32_t, double) {};
  c.end_edit = [](std::uint32_t) {};
  c.request_resize = [](std::uint32_t, std::uint32_t) { return false; };
  // The value closures each hold their own shared pointer, so the parameter set lives at least as
  // long as the bridge.
  c.get_param = [params](std::uint32_t id) { return params->get_normalized(id).value_or(0.5); };
  c.get_param_plain = [params](std::uint32_t id) { return params->get_plain(id).value_or(0.0); };
  c.format_param = [params](std::uint32_t id) {
    double plain = params->get_plain(id).value_or(0.0);
    // The set's own text wins. Without one the plain value is printed with two decimals, so
    // 3.14159 becomes 3.14 and an unknown id, read as 0.0, becomes 0.00.
    if (std::optional<std::string> text = params->format_value(id, plain)) return *text;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.2f", plain);
    return std::string(buffer);
  };
  c.get_meter = [](std::uint32_t) { return 0.0f; };
  c.get_state = [] { return std::vector<std::uint8_t>{}; };
  c.set_state = [](const std::vector<std::uint8_t>&) {};
  c.transport = [] {
    TransportInfo t;
    t.tempo = 120.0;
    t.position_samples = 96000;
    t.position_seconds = 0.0;
    t.position_beats = 4.0;
    t.time_sig_numerator = 4;
    t.time_sig_denominator = 4;
    t.playing = true;
    return std::optional<TransportInfo>(t);
  };
  return std::make_shared<ClosureBridge>(std::move(c));
}

}  // namespace varne
