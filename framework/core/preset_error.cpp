/*
 * Gives the display text for a preset error; only the Io text includes the stored system error.
 */
#include "framework/core/preset_error.h"

namespace varne {

std::string PresetError::display() const {
  switch (kind) {
    case Kind::NotFound:
      return "preset not found";
    case Kind::NoUserDir:
      return "user preset directory could not be resolved";
    case Kind::BadState:
      return "preset state is malformed or from another plugin";
    case Kind::EmptyName:
      return "preset name is empty";
    case Kind::Io:
      // Leaves the switch for the return below, which builds its text.
      break;
  }
  return "preset io: " + io_error;
}

}  // namespace varne
