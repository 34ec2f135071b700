/*
 * Translates key names, W3C key values and W3C code values into UiKey, and tells ImGui which slot
 * each key uses. Lookups try the special spellings first and then scan the table of names; text
 * that matches nothing gives no key. The enum's numeric value ties it together: it is the index
 * into the name table and the slot in io.KeysDown, so the table must follow the enum's order.
 */
#include "framework/ui/ui_key.h"

#include <array>

#include "imgui.h"

namespace varne {
namespace {

// One name per key in enum order: "A" is at 0, "0" at 26, "Minus" at 36 and "F12" at 73. A key
// added to the enum needs its name at the same position here; a missing name still compiles and
// leaves an empty one at the end.
constexpr std::array<std::string_view, kUiKeyCount> kNames = {
    "A",          "B",         "C",       "D",           "E",
    "F",          "G",         "H",       "I",           "J",
    "K",          "L",         "M",       "N",           "O",
    "P",          "Q",         "R",       "S",           "T",
    "U",          "V",         "W",       "X",           "Y",
    "Z",          "0",         "1",       "2",           "3",
    "4",          "5",         "6",       "7",           "8",
    "9",          "Minus",     "Equals",  "LeftBracket", "RightBracket",
    "Backslash",  "Semicolon", "Quote",   "Backtick",    "Comma",
    "Period",     "Slash",     "ArrowUp", "ArrowDown",   "ArrowLeft",
    "ArrowRight", "Home",      "End",     "PageUp",      "PageDown",
    "Tab",        "Space",     "Enter",   "Escape",      "Backspace",
    "Delete",     "Insert",    "F1",      "F2",          "F3",
    "F4",         "F5",        "F6",      "F7",          "F8",
    "F9",         "F10",       "F11",     "F12"};

// One more spelling of a key, beside its entry in kNames.
struct Alias {
  std::string_view text;
  UiKey key;
};

// W3C key values and produced characters beside our own names.
constexpr Alias kKeyAliases[] = {
    {"-", UiKey::Minus},        {"=", UiKey::Equals},     {"[", UiKey::LeftBracket},
    {"]", UiKey::RightBracket}, {"\\", UiKey::Backslash}, {";", UiKey::Semicolon},
    {"'", UiKey::Quote},        {"`", UiKey::Backtick},   {",", UiKey::Comma},
    {".", UiKey::Period},       {"/", UiKey::Slash},      {" ", UiKey::Space},
};

// W3C code values whose key differs from "Key…", "Digit…" or one of our names.
constexpr Alias kCodeAliases[] = {
    {"Equal", UiKey::Equals},
    {"BracketLeft", UiKey::LeftBracket},
    {"BracketRight", UiKey::RightBracket},
    {"Backquote", UiKey::Backtick},
    {"NumpadEnter", UiKey::Enter},
};

// The match is exact and case-sensitive, and the position found is the key's value: "ArrowUp" is
// found at 47, which is UiKey::ArrowUp.
std::optional<UiKey> named(std::string_view text) {
  for (int i = 0; i < kUiKeyCount; ++i) {
    if (kNames[static_cast<std::size_t>(i)] == text) return static_cast<UiKey>(i);
  }
  return std::nullopt;
}

}  // namespace

std::optional<UiKey> key_from_name(std::string_view text) {
  // Relies on the letters being consecutive in the enum: 'c' lies 2 past 'a' and gives UiKey::C.
  // Upper-case letters are names in the table already.
  if (text.size() == 1 && text[0] >= 'a' && text[0] <= 'z') {
    return static_cast<UiKey>(key_index(UiKey::A) + (text[0] - 'a'));
  }
  for (const Alias& alias : kKeyAliases) {
    if (alias.text == text) return alias.key;
  }
  // A single letter or digit, or a named key ("Escape", "F5", "ArrowUp").
  return named(text);
}

std::optional<UiKey> key_from_code(std::string_view code) {
  // The last character is checked because named would also accept a digit there, turning "Key1"
  // into Num1.
  if (code.size() == 4 && code.starts_with("Key") && code[3] >= 'A' && code[3] <= 'Z') {
    return named(code.substr(3));
  }
  if (code.size() == 6 && code.starts_with("Digit")) return named(code.substr(5));
  for (const Alias& alias : kCodeAliases) {
    if (alias.text == code) return alias.key;
  }
  // Codes such as "Comma" or "F5" are spelled like our names. A single character is refused: "A"
  // names a key but is no code value, which would be "KeyA".
  if (code.size() > 1) return named(code);
  return std::nullopt;
}

// `at` throws std::out_of_range for UiKey::Count or a value beyond it.
std::string_view key_name(UiKey key) { return kNames.at(static_cast<std::size_t>(key)); }

void install_key_map() {
  static_assert(kUiKeyCount <= 512, "every key needs a slot in io.KeysDown");
  ImGuiIO& io = ImGui::GetIO();
  // KeyMap holds, for each ImGui key, the KeysDown slot to look in, so a key event needs only to
  // set the slot given by key_index.
  auto map = [&io](ImGuiKey imgui_key, UiKey key) { io.KeyMap[imgui_key] = key_index(key); };
  map(ImGuiKey_Tab, UiKey::Tab);
  map(ImGuiKey_LeftArrow, UiKey::ArrowLeft);
  map(ImGuiKey_RightArrow, UiKey::ArrowRight);
  map(ImGuiKey_UpArrow, UiKey::ArrowUp);
  map(ImGuiKey_DownArrow, UiKey::ArrowDown);
  map(ImGuiKey_PageUp, UiKey::PageUp);
  map(ImGuiKey_PageDown, UiKey::PageDown);
  map(ImGuiKey_Home, UiKey::Home);
  map(ImGuiKey_End, UiKey::End);
  map(ImGuiKey_Insert, UiKey::Insert);
  map(ImGuiKey_Delete, UiKey::Delete);
  map(ImGuiKey_Backspace, UiKey::Backspace);
  map(ImGuiKey_Space, UiKey::Space);
  map(ImGuiKey_Enter, UiKey::Enter);
  map(ImGuiKey_Escape, UiKey::Escape);
  // Both of ImGui's enter keys read one slot, in step with key_from_code, which turns
  // "NumpadEnter" into Enter.
  map(ImGuiKey_KeyPadEnter, UiKey::Enter);
  // The letters ImGui's text fields use for select all, copy, paste, cut, redo and undo.
  map(ImGuiKey_A, UiKey::A);
  map(ImGuiKey_C, UiKey::C);
  map(ImGuiKey_V, UiKey::V);
  map(ImGuiKey_X, UiKey::X);
  map(ImGuiKey_Y, UiKey::Y);
  map(ImGuiKey_Z, UiKey::Z);
}

}  // namespace varne
