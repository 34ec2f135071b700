/*
 * Splits event batches by remembering the last state of each key and button, and reads dropped
 * files on demand.
 */
#include "framework/ui/pass_input.h"

#include <array>

namespace varne {

std::size_t events_for_one_pass(std::span<const UiEvent> events) {
  // The state each key and button was last given in this batch.
  std::array<std::optional<bool>, 5> buttons{};
  std::array<std::optional<bool>, kUiKeyCount> keys{};
  for (std::size_t i = 0; i < events.size(); ++i) {
    std::optional<bool>* seen = nullptr;
    bool pressed = false;
    if (const auto* b = std::get_if<PointerButton>(&events[i])) {
      if (b->button >= 0 && b->button < 5) seen = &buttons[static_cast<std::size_t>(b->button)];
      pressed = b->pressed;
    } else if (const auto* k = std::get_if<KeyEvent>(&events[i])) {
      seen = &keys[static_cast<std::size_t>(key_index(k->key))];
      pressed = k->pressed;
    } else if (std::holds_alternative<FocusLost>(events[i])) {
      return i + 1;
    }
    if (seen == nullptr) continue;
    // Press, release of one key gives 1, while repeated presses stay together. The first event
    // never stops here, so a batch that is not empty always yields at least one event.
    if (seen->has_value() && **seen != pressed) return i;
    *seen = pressed;
  }
  return events.size();
}

FileBytes PathDrop::bytes(std::size_t max_bytes) const {
  return read_file_bytes(path, max_bytes);
}

}  // namespace varne
