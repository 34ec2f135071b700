/*
 * Builds an editor context whose bridge is a set of closures over one log and one parameter set.
 * What the editor writes goes into both, and what it reads comes back from the same parameters.
 * The closures own a share of each, so neither dies while the bridge lives.
 */
#include "instrument/plugin/testing/editor_context.h"

#include <string>
#include <utility>

namespace dobrix::testing {

EditorContext EditorContext::make(std::shared_ptr<DobrixParams> params) {
  auto log = std::make_shared<BridgeLog>();
  varne::BridgeClosures c;
  c.begin_edit = [log](uint32_t id) { log->calls.push_back({BridgeCall::Op::Begin, id, 0.0}); };
  c.set_param = [log, params](uint32_t id, double normalized) {
    log->calls.push_back({BridgeCall::Op::Set, id, normalized});
    params->set_normalized(id, normalized);
  };
  c.end_edit = [log](uint32_t id) { log->calls.push_back({BridgeCall::Op::End, id, 0.0}); };
  c.request_resize = [log](uint32_t width, uint32_t height) {
    log->resizes.emplace_back(width, height);
    // A size with a zero side is recorded like the others, then refused.
    return width != 0 && height != 0;
  };
  // An id the set does not know reads as 0.
  c.get_param = [params](uint32_t id) { return params->get_normalized(id).value_or(0.0); };
  c.get_param_plain = [params](uint32_t id) { return params->get_plain(id).value_or(0.0); };
  c.format_param = [params](uint32_t id) {
    return params->format_value(id, params->get_plain(id).value_or(0.0)).value_or(std::string());
  };
  c.get_meter = [](uint32_t) { return 0.0f; };
  c.get_state = [] { return std::vector<uint8_t>{}; };
  c.set_state = [log](const std::vector<uint8_t>& bytes) { log->states.push_back(bytes); };
  c.transport = [log] { return log->transport; };
  varne::PluginContext plain = varne::from_closures(std::move(c), params);
  varne::BasicPluginContext<DobrixParams> typed{plain.bridge, params, nullptr};
  return {std::move(params), std::move(log), std::move(typed)};
}

}  // namespace dobrix::testing
