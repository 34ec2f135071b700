/*
 * Translates GLFW key constants into W3C codes and key values. Letters, digits, numpad digits and
 * function keys are found by their offset into arrays, which relies on GLFW numbering each of
 * these groups without gaps; the remaining keys are searched for in one table. Codes come from
 * these tables alone, while the value of a printable key comes from GLFW, which knows the active
 * layout. Both lookups end in "Unidentified" when nothing matches.
 */
#include "framework/ui/gui/w3c_keys.h"

#include "framework/ui/gui/glfw_init.h"

namespace varne {
namespace {

// One key outside the contiguous groups. An empty name sends w3c_key on to the layout lookup, so a
// key with a fixed value must have its name filled in.
struct Entry {
  int key;
  std::string_view code;
  std::string_view name;  // the key value of a named key; empty for a printable key
};

// clang-format off
constexpr Entry kKeys[] = {
    {GLFW_KEY_SPACE, "Space", " "},
    {GLFW_KEY_APOSTROPHE, "Quote", ""},
    {GLFW_KEY_COMMA, "Comma", ""},
    {GLFW_KEY_MINUS, "Minus", ""},
    {GLFW_KEY_PERIOD, "Period", ""},
    {GLFW_KEY_SLASH, "Slash", ""},
    {GLFW_KEY_SEMICOLON, "Semicolon", ""},
    {GLFW_KEY_EQUAL, "Equal", ""},
    {GLFW_KEY_LEFT_BRACKET, "BracketLeft", ""},
    {GLFW_KEY_BACKSLASH, "Backslash", ""},
    {GLFW_KEY_RIGHT_BRACKET, "BracketRight", ""},
    {GLFW_KEY_GRAVE_ACCENT, "Backquote", ""},
    {GLFW_KEY_WORLD_1, "IntlBackslash", ""},
    {GLFW_KEY_ESCAPE, "Escape", "Escape"},
    {GLFW_KEY_ENTER, "Enter", "Enter"},
    {GLFW_KEY_TAB, "Tab", "Tab"},
    {GLFW_KEY_BACKSPACE, "Backspace", "Backspace"},
    {GLFW_KEY_INSERT, "Insert", "Insert"},
    {GLFW_KEY_DELETE, "Delete", "Delete"},
    {GLFW_KEY_RIGHT, "ArrowRight", "ArrowRight"},
    {GLFW_KEY_LEFT, "ArrowLeft", "ArrowLeft"},
    {GLFW_KEY_DOWN, "ArrowDown", "ArrowDown"},
    {GLFW_KEY_UP, "ArrowUp", "ArrowUp"},
    {GLFW_KEY_PAGE_UP, "PageUp", "PageUp"},
    {GLFW_KEY_PAGE_DOWN, "PageDown", "PageDown"},
    {GLFW_KEY_HOME, "Home", "Home"},
    {GLFW_KEY_END, "End", "End"},
    {GLFW_KEY_CAPS_LOCK, "CapsLock", "CapsLock"},
    {GLFW_KEY_SCROLL_LOCK, "ScrollLock", "ScrollLock"},
    {GLFW_KEY_NUM_LOCK, "NumLock", "NumLock"},
    {GLFW_KEY_PRINT_SCREEN, "PrintScreen", "PrintScreen"},
    {GLFW_KEY_PAUSE, "Pause", "Pause"},
    {GLFW_KEY_KP_DECIMAL, "NumpadDecimal", ""},
    {GLFW_KEY_KP_DIVIDE, "NumpadDivide", ""},
    {GLFW_KEY_KP_MULTIPLY, "NumpadMultiply", ""},
    {GLFW_KEY_KP_SUBTRACT, "NumpadSubtract", ""},
    {GLFW_KEY_KP_ADD, "NumpadAdd", ""},
    {GLFW_KEY_KP_ENTER, "NumpadEnter", "Enter"},
    {GLFW_KEY_KP_EQUAL, "NumpadEqual", ""},
    {GLFW_KEY_LEFT_SHIFT, "ShiftLeft", "Shift"},
    {GLFW_KEY_LEFT_CONTROL, "ControlLeft", "Control"},
    {GLFW_KEY_LEFT_ALT, "AltLeft", "Alt"},
    {GLFW_KEY_LEFT_SUPER, "MetaLeft", "Meta"},
    {GLFW_KEY_RIGHT_SHIFT, "ShiftRight", "Shift"},
    {GLFW_KEY_RIGHT_CONTROL, "ControlRight", "Control"},
    {GLFW_KEY_RIGHT_ALT, "AltRight", "Alt"},
    {GLFW_KEY_RIGHT_SUPER, "MetaRight", "Meta"},
    {GLFW_KEY_MENU, "ContextMenu", "ContextMenu"},
};
// clang-format on

constexpr std::string_view kLetters[] = {"KeyA", "KeyB", "KeyC", "KeyD", "KeyE", "KeyF", "KeyG",
                                         "KeyH", "KeyI", "KeyJ", "KeyK", "KeyL", "KeyM", "KeyN",
                                         "KeyO", "KeyP", "KeyQ", "KeyR", "KeyS", "KeyT", "KeyU",
                                         "KeyV", "KeyW", "KeyX", "KeyY", "KeyZ"};
// Indexed by the distance from GLFW_KEY_0, so the order must stay 0 to 9.
constexpr std::string_view kDigits[] = {"Digit0", "Digit1", "Digit2", "Digit3", "Digit4",
                                        "Digit5", "Digit6", "Digit7", "Digit8", "Digit9"};
constexpr std::string_view kNumpad[] = {"Numpad0", "Numpad1", "Numpad2", "Numpad3", "Numpad4",
                                        "Numpad5", "Numpad6", "Numpad7", "Numpad8", "Numpad9"};
// Serves as both code and key value, since the two are the same for function keys. Index 0 is F1,
// so F5 is at index 4.
constexpr std::string_view kFunction[] = {
    "F1",  "F2",  "F3",  "F4",  "F5",  "F6",  "F7",  "F8",  "F9",  "F10", "F11", "F12", "F13",
    "F14", "F15", "F16", "F17", "F18", "F19", "F20", "F21", "F22", "F23", "F24", "F25"};

// Returns null for a key not in the table, which includes letters, digits, numpad digits and
// function keys; callers handle those separately.
const Entry* find(int key) {
  for (const Entry& e : kKeys) {
    if (e.key == key) return &e;
  }
  return nullptr;
}

}  // namespace

// The returned view points at a string literal and stays valid for the whole program.
std::string_view w3c_code(int key) {
  // For GLFW_KEY_C the offset is 2, which gives "KeyC". The range check on both ends keeps the
  // index inside the array.
  if (key >= GLFW_KEY_A && key <= GLFW_KEY_Z) return kLetters[key - GLFW_KEY_A];
  if (key >= GLFW_KEY_0 && key <= GLFW_KEY_9) return kDigits[key - GLFW_KEY_0];
  if (key >= GLFW_KEY_KP_0 && key <= GLFW_KEY_KP_9) return kNumpad[key - GLFW_KEY_KP_0];
  if (key >= GLFW_KEY_F1 && key <= GLFW_KEY_F25) return kFunction[key - GLFW_KEY_F1];
  if (const Entry* e = find(key)) return e->code;
  return "Unidentified";
}

// Tries fixed names first and the layout last, so named keys give the same value in every layout
// and need no call to GLFW.
std::string w3c_key(int key, int scancode) {
  if (key >= GLFW_KEY_F1 && key <= GLFW_KEY_F25) return std::string(kFunction[key - GLFW_KEY_F1]);
  const Entry* e = find(key);
  // The space bar counts as named, as its " " is not empty. Numpad Enter gives "Enter" here,
  // though its code is "NumpadEnter".
  if (e != nullptr && !e->name.empty()) return std::string(e->name);
  // GLFW returns null for a key without a printable name. The text belongs to GLFW, so it is
  // copied into the returned string. GLFW uses the scancode only when the key is GLFW_KEY_UNKNOWN.
  if (const char* typed = glfwGetKeyName(key, scancode)) return typed;
  return "Unidentified";
}

}  // namespace varne
