/*
 * Writes the format callable's text over the caller's string.
 */
#include "framework/ui/closure_bridge.h"

namespace varne {

void ClosureBridge::format_param_into(std::uint32_t id, std::string& out) const {
  std::string text = c_.format_param(id);
  out.assign(text);
}

}  // namespace varne
