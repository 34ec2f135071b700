#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace varne {

// Why a plug-in could not load a state blob.
struct StateLoadError {
  enum class Kind : std::uint8_t {
    Malformed,  // the text is a static reason, shown as "malformed state: {}"
    Message,    // the text is shown as it stands
  };

  static StateLoadError malformed(std::string_view reason) {
    return {Kind::Malformed, std::string(reason)};
  }
  static StateLoadError message(std::string text) { return {Kind::Message, std::move(text)}; }

  std::string display() const {
    return kind == Kind::Malformed ? "malformed state: " + text : text;
  }

  Kind kind;
  std::string text;

  bool operator==(const StateLoadError&) const = default;
};

}  // namespace varne
