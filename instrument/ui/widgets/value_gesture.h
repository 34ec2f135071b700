#pragma once

#include <cstdint>

namespace dobrix::widgets {

// What a value field's gesture asks of its caller in one frame.
struct ValueGesture {
  enum class Code : std::int8_t {
    Idle = -1,
    // A caller driving a host parameter opens the host's edit gesture here, closes it on
    // DragEnded.
    DragStarted = 0,
    Steps = 1,  // change the value by `count` (never 0; negative is down)
    DragEnded = 2,
    Reset = 3,        // Alt-click: the default value
    StartTyping = 4,  // double-click in the middle
  };

  Code code = Code::Idle;
  std::int32_t count = 0;  // meaningful with Steps only, 0 otherwise

  static constexpr ValueGesture idle() { return {}; }
  static constexpr ValueGesture steps(std::int32_t n) { return {Code::Steps, n}; }
  static constexpr ValueGesture of(Code code) { return {code, 0}; }

  bool operator==(const ValueGesture&) const = default;
};

}  // namespace dobrix::widgets
