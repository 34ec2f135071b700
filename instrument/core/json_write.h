#pragma once

// Compact JSON writing: keys in the caller's order, no white space, shortest 32-bit floats.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dobrix {

// The shortest text that reads back as the same float, with ".0" after an integral value written
// without exponent (18400 gives "18400.0", 1e20 gives "1e+20"); a value that is not finite is
// written as null.
void append_json_f32(std::string& out, float v);

// The bytes between double quotes, escaping only the quote, the backslash and the bytes below
// 0x20. The bytes are written as they are: callers check UTF-8 where they need it.
void append_json_string(std::string& out, std::string_view s);

// Streams one compact document into a string, placing commas and colons itself.
class JsonWriter {
 public:
  explicit JsonWriter(std::string& out) : out_(out) {}

  void begin_object();
  void end_object();
  void begin_array();
  void end_array();
  // The key of the next value inside an object; written as string() writes text.
  void key(std::string_view k);

  void null();
  void boolean(bool b);
  void integer(int64_t v);
  void unsigned_integer(uint64_t v);
  void f32(float v);
  // Any text, a NUL byte included. Byte sequences that are not valid UTF-8 are written as U+FFFD,
  // so every document written here reads back.
  void string(std::string_view s);

 private:
  std::string& out_;
  // Per open container: whether it still has no element. Keys do their own comma.
  std::vector<bool> empty_;
  bool after_key_ = false;

  void separate();
};

}  // namespace dobrix
