/*
 * Carries the host's system-exclusive bytes to the audio thread in buffers that circulate between
 * two queues.
 */
#include "framework/au/au_sysex_input.h"

#include <memory>
#include <optional>
#include <utility>

namespace varne::au {

void queue_sysex_input(SysExQueue& free_list, SysExQueue& pending, std::uint32_t offset,
                       std::span<const std::uint8_t> bytes) {
  std::optional<std::unique_ptr<SysExInput>> taken = free_list.pop();
  if (!taken || !*taken) return;
  std::unique_ptr<SysExInput> buffer = std::move(*taken);
  buffer->bytes.assign(bytes.begin(), bytes.end());
  buffer->offset = offset;
  // The second push relies on a refused one leaving buffer unmoved.
  if (!pending.push(std::move(buffer))) free_list.push(std::move(buffer));
}

}  // namespace varne::au
