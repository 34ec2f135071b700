#pragma once

#include <cstdint>
#include <string>

namespace dobrix::widgets {

// How the in-place entry of a value field stands after a frame.
struct TypedOutcome {
  enum class Code : std::uint8_t {
    NotTyping,  // this field is not being typed into
    Editing,
    Committed,  // `text` holds what was typed
    Cancelled,
  };

  Code code = Code::NotTyping;
  std::string text;

  bool operator==(const TypedOutcome&) const = default;
};

}  // namespace dobrix::widgets
