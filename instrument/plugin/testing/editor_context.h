#pragma once

// An editor context as the standalone builds one, over the framework's closure bridge: set_param
// writes the parameter at once, gestures and resizes are recorded, and the transport is whatever
// the test sets (none at first).

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "framework/core/transport_info.h"
#include "framework/ui/plugin_context.h"
#include "instrument/plugin/bank.h"

namespace dobrix::testing {

struct BridgeCall {
  enum class Op : uint8_t { Begin, Set, End };
  Op op = Op::Set;
  uint32_t id = 0;
  double value = 0.0;  // Set: the normalised value

  bool operator==(const BridgeCall&) const = default;
};

// What the editor sent through the bridge, and what it answers.
struct BridgeLog {
  std::vector<BridgeCall> calls;
  std::vector<std::pair<uint32_t, uint32_t>> resizes;
  std::vector<std::vector<uint8_t>> states;
  std::optional<varne::TransportInfo> transport;
};

struct EditorContext {
  std::shared_ptr<DobrixParams> params;
  std::shared_ptr<BridgeLog> log;
  varne::BasicPluginContext<DobrixParams> context;

  // Over a new parameter set, or the given one.
  static EditorContext make(std::shared_ptr<DobrixParams> params = DobrixParams::create());
};

}  // namespace dobrix::testing
