/*
 * Checks the two lookups from GLFW key constants to W3C strings: the code, which depends on the
 * key's position, and the key value, which depends on its meaning. The tables sample each way a
 * lookup can succeed without the keyboard layout, and the unknown key for codes.
 */
#include "framework/ui/gui/w3c_keys.h"

#include <gtest/gtest.h>

#include <string_view>
#include <utility>
#include <vector>

#include "framework/ui/gui/glfw_init.h"

namespace varne {
namespace {

TEST(ShellKeys, GlfwKeysHaveTheirUsPositionCodes) {
  const std::vector<std::pair<int, std::string_view>> cases = {
      {GLFW_KEY_A, "KeyA"},
      {GLFW_KEY_Z, "KeyZ"},
      {GLFW_KEY_1, "Digit1"},
      {GLFW_KEY_0, "Digit0"},
      {GLFW_KEY_COMMA, "Comma"},
      {GLFW_KEY_SEMICOLON, "Semicolon"},
      {GLFW_KEY_EQUAL, "Equal"},
      {GLFW_KEY_LEFT_BRACKET, "BracketLeft"},
      {GLFW_KEY_GRAVE_ACCENT, "Backquote"},
      {GLFW_KEY_SPACE, "Space"},
      {GLFW_KEY_UP, "ArrowUp"},
      {GLFW_KEY_ESCAPE, "Escape"},
      {GLFW_KEY_F12, "F12"},
      {GLFW_KEY_KP_7, "Numpad7"},
      {GLFW_KEY_KP_ENTER, "NumpadEnter"},
      {GLFW_KEY_LEFT_SHIFT, "ShiftLeft"},
      {GLFW_KEY_UNKNOWN, "Unidentified"},
  };
  // The key number is printed on failure, since the loop would otherwise not tell which pair was
  // wrong.
  for (const auto& [key, code] : cases) EXPECT_EQ(w3c_code(key), code) << key;
}

TEST(ShellKeys, NamedKeysHaveTheirKeyValues) {
  const std::vector<std::pair<int, std::string_view>> cases = {
      {GLFW_KEY_ESCAPE, "Escape"},         {GLFW_KEY_SPACE, " "},
      {GLFW_KEY_LEFT, "ArrowLeft"},        {GLFW_KEY_F5, "F5"},
      {GLFW_KEY_RIGHT_CONTROL, "Control"}, {GLFW_KEY_KP_ENTER, "Enter"},
      {GLFW_KEY_LEFT_SUPER, "Meta"},
  };
  // Scancode 0 does no harm: these keys all have fixed values, which are returned before the
  // layout is asked.
  for (const auto& [key, value] : cases) EXPECT_EQ(w3c_key(key, 0), value) << key;
}

}  // namespace
}  // namespace varne
