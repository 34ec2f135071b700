#pragma once

#include <cstdint>
#include <string>

namespace varne {

// Why a preset could not be loaded or saved.
struct PresetError {
  enum class Kind : std::uint8_t { NotFound, NoUserDir, BadState, EmptyName, Io };

  Kind kind;
  std::string io_error{};  // the system's error text, for Io

  static PresetError io(std::string error) { return {Kind::Io, std::move(error)}; }

  // "preset not found", "user preset directory could not be resolved", "preset state is
  // malformed or from another plugin", "preset name is empty", "preset io: {}".
  std::string display() const;
  bool operator==(const PresetError&) const = default;
};

}  // namespace varne
