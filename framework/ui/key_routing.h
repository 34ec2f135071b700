#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "framework/ui/pass_input.h"
#include "framework/ui/ui_key.h"

namespace varne {

// The toolkit key of a key event: the logical key's text (a W3C key value or the characters it
// produces), else its physical position (a W3C code value); none when neither names a key.
std::optional<UiKey> ui_key_of(std::string_view key, std::string_view code);

// Whether the editor keeps a key from the host: every key while a text field has the keyboard;
// otherwise a claimed key pressed without Alt, Ctrl or command (Shift does not matter), or a
// claimed shortcut whose modifiers match exactly.
bool keep_key(bool text_focused, const Modifiers& modifiers, std::optional<UiKey> key,
              std::span<const UiKey> claimed_keys, std::span<const KeyShortcut> claimed_shortcuts);

// What becomes of one key event: it goes to the host (`pass`), or stays with the editor as `key`
// (possibly none).
struct KeyRoute {
  bool pass = false;
  std::optional<UiKey> key;
  bool operator==(const KeyRoute&) const = default;
};

// The keys whose press the editor kept, by physical key, with the toolkit key each was routed
// as: a key's repeats and release go where its press went, even if the claims changed since.
class HeldKeys {
 public:
  // `code` is the physical key; none (or "Unidentified") when the system does not know it.
  KeyRoute route(std::optional<std::string_view> code, bool pressed, bool repeat,
                 std::optional<UiKey> key, bool keep);
  // Forgets every held key without releasing it (the window lost the focus).
  void clear() { held_.clear(); }
  bool empty() const { return held_.empty(); }

 private:
  std::unordered_map<std::string, std::optional<UiKey>> held_;
};

}  // namespace varne
