/*
 * Gives null-tolerant lookups over the plain records a component registers. The constructor walks
 * the parameter array once to build an id index and a list of distinct group names, and the later
 * queries only read these. The records are pointed to and not copied, so they must outlive the
 * object and the array must keep its order, because the index stores positions in it.
 */
#include "framework/au/shim/au_shim_process.h"

#include <algorithm>

namespace varne::au_shim {

ShimProcess::ShimProcess(const AuComponentDescriptor* descriptor, const AuCallbacks* callbacks,
                         const AuParamDescriptor* params, std::uint32_t param_count)
    : descriptor_(descriptor),
      callbacks_(callbacks),
      params_(params ? std::span<const AuParamDescriptor>(params, param_count)
                     : std::span<const AuParamDescriptor>()) {
  by_id_.reserve(params_.size());
  for (std::size_t i = 0; i < params_.size(); ++i) {
    // The first entry wins when two parameters share an id.
    by_id_.try_emplace(params_[i].id, i);
    const char* group = params_[i].group;
    if (!group || !*group) continue;
    // First appearance fixes a clump's place in the list, and with it its id.
    if (std::find(clumps_.begin(), clumps_.end(), group) == clumps_.end()) {
      clumps_.emplace_back(group);
    }
  }
}

const AuParamDescriptor* ShimProcess::param(std::uint32_t id) const {
  const auto it = by_id_.find(id);
  return it == by_id_.end() ? nullptr : &params_[it->second];
}

std::uint32_t ShimProcess::clump_id(const char* group) const {
  if (!group || !*group) return 0;
  const auto it = std::find(clumps_.begin(), clumps_.end(), group);
  return it == clumps_.end() ? 0 : static_cast<std::uint32_t>(it - clumps_.begin() + 1);
}

const char* ShimProcess::clump_name(std::uint32_t id) const {
  // Id 0 stands for no clump and has to be refused before the subtraction, which would wrap
  // around.
  if (id == 0 || id > clumps_.size()) return nullptr;
  return clumps_[id - 1].c_str();
}

std::uint32_t ShimProcess::main_input_channels() const {
  return descriptor_ ? descriptor_->main_input_channels : 0;
}

std::uint32_t ShimProcess::output_channels() const {
  return descriptor_ ? descriptor_->output_channels : 0;
}

std::uint32_t ShimProcess::sidechain_width() const {
  return descriptor_ ? descriptor_->sidechain_channels : 0;
}

bool ShimProcess::midi_input() const { return descriptor_ && descriptor_->midi_input != 0; }
bool ShimProcess::midi_output() const { return descriptor_ && descriptor_->midi_output != 0; }

std::span<const std::uint16_t> ShimProcess::layout_inputs() const {
  // Both tables are required even to read one, so the two spans have the same length and one index
  // fits both.
  if (!descriptor_ || !descriptor_->layout_inputs || !descriptor_->layout_outputs) return {};
  return {descriptor_->layout_inputs, descriptor_->layout_count};
}

std::span<const std::uint16_t> ShimProcess::layout_outputs() const {
  if (!descriptor_ || !descriptor_->layout_inputs || !descriptor_->layout_outputs) return {};
  return {descriptor_->layout_outputs, descriptor_->layout_count};
}

}  // namespace varne::au_shim
