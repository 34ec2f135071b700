#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace varne {

// The keys the editor reads, as positions independent of the toolkit. Each has its own slot in
// ImGui's io.KeysDown (`key_index`); the keys ImGui itself knows are mapped there through
// io.KeyMap (`install_key_map`).
enum class UiKey : std::uint16_t {
  // clang-format off
  A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  Num0, Num1, Num2, Num3, Num4, Num5, Num6, Num7, Num8, Num9,
  Minus, Equals, LeftBracket, RightBracket, Backslash, Semicolon, Quote, Backtick, Comma,
  Period, Slash,
  ArrowUp, ArrowDown, ArrowLeft, ArrowRight, Home, End, PageUp, PageDown,
  Tab, Space, Enter, Escape, Backspace, Delete, Insert,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  // clang-format on
  Count
};

constexpr int kUiKeyCount = static_cast<int>(UiKey::Count);

// The key's slot in io.KeysDown.
constexpr int key_index(UiKey key) { return static_cast<int>(key); }

// A short English name ("A", "0", "ArrowUp", "F12").
std::string_view key_name(UiKey key);

// The key a logical key's text names: a W3C key value ("ArrowUp", "Escape", " "), the characters
// a key produces ("a", "A", "7", ";") or one of our own names; none for any other text.
std::optional<UiKey> key_from_name(std::string_view text);
// The key at a physical position given as a W3C code value ("KeyA", "Digit1", "Comma").
std::optional<UiKey> key_from_code(std::string_view code);

// Fills io.KeyMap of the current ImGui context with our slots.
void install_key_map();

}  // namespace varne
