#include "framework/au/au_sysex_drain.h"

#include <memory>
#include <optional>
#include <utility>

namespace varne::au {

void drain_sysex_input(SysExQueue& free_list, SysExQueue& pending, EventList& list) {
  while (std::optional<std::unique_ptr<SysExInput>> message = pending.pop()) {
    if (!*message) continue;
    (void)list.push_sysex((*message)->offset, (*message)->bytes);
    // The free list has room for every buffer there is: this push cannot fail.
    (void)free_list.push(std::move(*message));
  }
}

void discard_sysex_input(SysExQueue& free_list, SysExQueue& pending) {
  while (std::optional<std::unique_ptr<SysExInput>> message = pending.pop()) {
    if (*message) (void)free_list.push(std::move(*message));
  }
}

}  // namespace varne::au
