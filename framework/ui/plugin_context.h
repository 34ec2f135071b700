#pragma once

#include <memory>
#include <type_traits>

#include "framework/core/task_spawners.h"
#include "framework/params/params.h"
#include "framework/ui/closure_bridge.h"
#include "framework/ui/editor_bridge.h"

namespace varne {

// What an editor holds of its host: the bridge and the shared parameter set (of the plug-in's
// own type `P` inside the editor; hosts build it over the interface `Params`). It lives as long
// as its editor; the host may keep the bridge and the set longer.
template <class P>
struct BasicPluginContext {
  std::shared_ptr<const EditorBridge> bridge;
  std::shared_ptr<P> params;
  std::shared_ptr<const TaskSpawnerList> task_spawners;  // none unless the host has spawners

  // The same context over the interface. The target names Q only so that a context already over
  // the interface declares no conversion to itself.
  template <class Q = P>
  requires(!std::is_same_v<Q, Params>)
  operator BasicPluginContext<std::conditional_t<true, Params, Q>>() const {
    return {bridge, params, task_spawners};
  }
};

using PluginContext = BasicPluginContext<Params>;

// A context over a new ClosureBridge made of the host's callables.
PluginContext from_closures(BridgeClosures closures, std::shared_ptr<Params> params,
                            std::shared_ptr<const TaskSpawnerList> task_spawners = nullptr);

// The bridge of an editor that runs without a host: gestures and state go nowhere, resizes are
// refused, values come from the set (0.5 or 0.0 for an unknown id), meters read 0, and the
// transport is fixed (120 BPM, playing, 4/4, at 96000 samples and 4 beats).
std::shared_ptr<const EditorBridge> test_bridge(std::shared_ptr<const Params> params);

// A complete context over a parameter set alone.
template <class P>
BasicPluginContext<P> for_test_params(std::shared_ptr<P> params) {
  return {test_bridge(params), std::move(params), nullptr};
}

}  // namespace varne
