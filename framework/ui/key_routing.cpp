/*
 * Decides which key events are kept and which go on, and remembers kept keys until their release.
 * keep_key judges a single event; HeldKeys::route takes that verdict and makes later events of the
 * same physical key follow its first press.
 */
#include "framework/ui/key_routing.h"

#include <algorithm>

namespace varne {

std::optional<UiKey> ui_key_of(std::string_view key, std::string_view code) {
  if (std::optional<UiKey> named = key_from_name(key)) return named;
  return key_from_code(code);
}

bool keep_key(bool text_focused, const Modifiers& modifiers, std::optional<UiKey> key,
              std::span<const UiKey> claimed_keys, std::span<const KeyShortcut> claimed_shortcuts) {
  if (text_focused) return true;
  if (!key) return false;
  // Shift is not looked at, so Shift+Tab still matches a claimed Tab.
  if (!modifiers.alt && !modifiers.ctrl && !modifiers.command &&
      std::find(claimed_keys.begin(), claimed_keys.end(), *key) != claimed_keys.end()) {
    return true;
  }
  // Exact match: the same Alt and Shift, and Ctrl or command as the shortcut has it.
  return std::any_of(claimed_shortcuts.begin(), claimed_shortcuts.end(), [&](const KeyShortcut& s) {
    const Modifiers& m = s.modifiers;
    // Ctrl and command count as one modifier here: a shortcut with either matches an event with
    // either.
    return s.key == *key && m.alt == modifiers.alt && m.shift == modifiers.shift &&
           (m.ctrl || m.command) == (modifiers.ctrl || modifiers.command);
  });
}

KeyRoute HeldKeys::route(std::optional<std::string_view> code, bool pressed, bool repeat,
                         std::optional<UiKey> key, bool keep) {
  // Without a usable code the key cannot be remembered, so the verdict alone decides.
  if (!code || code->empty() || *code == "Unidentified") {
    return keep ? KeyRoute{false, key} : KeyRoute{true, std::nullopt};
  }
  auto it = held_.find(std::string(*code));
  if (!pressed) {
    // The press was not kept, so its release is not kept either.
    if (it == held_.end()) return {true, std::nullopt};
    std::optional<UiKey> recorded = it->second;
    held_.erase(it);
    return {false, recorded};
  }
  // A key already held stays kept with its recorded value, even if the verdict has changed since.
  if (it != held_.end()) return {false, it->second};
  // A repeat cannot begin a hold: its first press was not kept.
  if (keep && !repeat) {
    held_.emplace(std::string(*code), key);
    return {false, key};
  }
  return {true, std::nullopt};
}

}  // namespace varne
