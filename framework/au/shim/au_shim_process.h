#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "framework/au/au_abi.h"
#include "framework/au/shim/au_instance_registry.h"

namespace varne::au_shim {

// What the component shares across its instances: the records that registration handed over
// (null when it did not happen), the parameter lookups built from them once, and the instance
// registry. The library has one, bound to its exported globals; tests make their own from a fake
// descriptor and callback table.
class ShimProcess {
 public:
  ShimProcess(const AuComponentDescriptor* descriptor, const AuCallbacks* callbacks,
              const AuParamDescriptor* params, std::uint32_t param_count);
  ShimProcess(const ShimProcess&) = delete;
  ShimProcess& operator=(const ShimProcess&) = delete;

  const AuComponentDescriptor* descriptor() const { return descriptor_; }
  const AuCallbacks* callbacks() const { return callbacks_; }
  std::span<const AuParamDescriptor> params() const { return params_; }

  // The descriptor of a parameter id, or null.
  const AuParamDescriptor* param(std::uint32_t id) const;
  // A group's clump: its 1-based position among the distinct non-empty group names in parameter
  // order; 0 for an empty or unknown name. The name of a clump id, or null.
  std::uint32_t clump_id(const char* group) const;
  const char* clump_name(std::uint32_t id) const;

  // The channel facts of the descriptor, 0 without one.
  std::uint32_t main_input_channels() const;
  std::uint32_t output_channels() const;
  std::uint32_t sidechain_width() const;
  bool midi_input() const;
  bool midi_output() const;
  // The (input, output) pairs of the negotiable layouts; empty without layout tables.
  std::span<const std::uint16_t> layout_inputs() const;
  std::span<const std::uint16_t> layout_outputs() const;

  InstanceRegistry& registry() { return registry_; }
  const InstanceRegistry& registry() const { return registry_; }

 private:
  const AuComponentDescriptor* descriptor_;
  const AuCallbacks* callbacks_;
  std::span<const AuParamDescriptor> params_;
  std::unordered_map<std::uint32_t, std::size_t> by_id_;
  std::vector<std::string> clumps_;
  InstanceRegistry registry_;
};

// The library's one process object, over the globals registration set (made on first use: the
// load-time constructor may run before namespace-scope objects exist).
ShimProcess& library_process();

}  // namespace varne::au_shim
