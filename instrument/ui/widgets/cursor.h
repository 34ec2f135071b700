#pragma once

#include <atomic>
#include <cstdint>

namespace varne {
class Ui;
}

namespace dobrix::widgets {

// Pointer cursor requests: during a frame any widget may ask for one, the highest code wins, and
// `finish_cursor` shows it at the end of the frame.
inline constexpr std::uint8_t CURSOR_NONE = 0;
inline constexpr std::uint8_t CURSOR_TEXT = 1;
inline constexpr std::uint8_t CURSOR_RESIZE = 2;
inline constexpr std::uint8_t CURSOR_HAND = 3;
inline constexpr std::uint8_t CURSOR_GRAB = 4;
inline constexpr std::uint8_t CURSOR_GRABBING = 5;
inline constexpr std::uint8_t CURSOR_REFUSED = 6;

// The highest code requested since the last `finish_cursor`, and the code it showed last.
// Process-wide: two editors in one process share them (all on the main thread).
extern std::atomic<std::uint8_t> WANT_CURSOR;
extern std::atomic<std::uint8_t> SHOWN_CURSOR;

// Sets the toolkit's cursor icon of this frame to the kind of `code` and raises `WANT_CURSOR` to
// `code` when it is lower.
void request_cursor(const varne::Ui& ui, std::uint8_t code);

// Ends the frame's cursor: takes the highest request (clearing it) and shows its cursor through
// the process's native cursor (`varne::show_native_cursor`); code 0, or an unknown one, shows the
// arrow. Nothing is shown while neither this frame nor the last one asked for a cursor, so the
// arrow comes once after the requests stop and the system cursor is otherwise left alone.
void finish_cursor();

}  // namespace dobrix::widgets
