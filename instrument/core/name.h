#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace dobrix {

// A sound or macro name held inline, so that copying a kit never allocates for its names.
// Names the system makes hold valid UTF-8 followed by zeros; a name read from the legacy
// byte-array form keeps its stored bytes as they are.
struct Name {
  static constexpr std::size_t kCapacity = 32;
  // The character limit of every name the user types or a document holds as text.
  static constexpr std::size_t kMaxChars = 10;

  std::array<uint8_t, kCapacity> bytes{};
  uint8_t length = 0;

  // At most `max_chars` characters of the text and at most 32 bytes, cut back to valid UTF-8.
  static Name capped(std::string_view text, std::size_t max_chars);
  // What the editor stores when the user finishes typing the name of sound `index`.
  static Name submitted(std::string_view text, int index);

  // The first `length` bytes; empty when they are not valid UTF-8.
  std::string_view as_str() const;
  // as_str cut to ten characters, the form a sound's name is shown in.
  std::string_view sound_str() const;

  bool operator==(const Name&) const = default;
};

// "Sound 1" for pad 0: the name of a blank sound and of a sound whose typed name was empty.
Name default_sound_name(int pad);

}  // namespace dobrix
