/*
 * Fits text into a name's fixed buffer, limiting characters first and bytes second, and checks the
 * bytes again when they are read back. Typed and default names both pass through capped, so they
 * obey the same limits.
 */
#include "instrument/core/name.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "framework/utils/unicode_text.h"

namespace dobrix {

Name Name::capped(std::string_view text, std::size_t max_chars) {
  Name name;
  std::size_t n = std::min(varne::prefix_bytes(text, max_chars), kCapacity);
  std::memcpy(name.bytes.data(), text.data(), n);
  // The byte limit can split a character; drop bytes until what is kept is whole again.
  while (n > 0 && !varne::is_valid_utf8({reinterpret_cast<const char*>(name.bytes.data()), n})) {
    // One 1-byte and nine 4-byte characters are 37 bytes, cut to 32 and then to 29. Zeroing the
    // dropped bytes matters because equality compares the whole buffer.
    name.bytes[--n] = 0;
  }
  name.length = uint8_t(n);
  return name;
}

Name Name::submitted(std::string_view text, int index) {
  std::string_view trimmed = varne::trim_white_space(text);
  return trimmed.empty() ? default_sound_name(index) : capped(trimmed, kMaxChars);
}

Name default_sound_name(int pad) {
  char buf[32];
  int n = std::snprintf(buf, sizeof buf, "Sound %d", pad + 1);
  return Name::capped({buf, std::size_t(n)}, Name::kMaxChars);
}

std::string_view Name::as_str() const {
  std::string_view text(reinterpret_cast<const char*>(bytes.data()),
                        std::min<std::size_t>(length, kCapacity));
  return varne::is_valid_utf8(text) ? text : std::string_view{};
}

std::string_view Name::sound_str() const {
  std::string_view text = as_str();
  return text.substr(0, varne::prefix_bytes(text, kMaxChars));
}

}  // namespace dobrix
