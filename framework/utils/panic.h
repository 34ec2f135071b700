#pragma once

#include <stdexcept>
#include <string>

namespace varne {

// A fatal programming error: a broken invariant of the code itself (a malformed four-character
// code, two parameters with one id), never a condition of user input. Thrown so that tests can
// see it; nothing in the framework catches it.
class Panic : public std::logic_error {
 public:
  explicit Panic(const std::string& message) : std::logic_error(message) {}
};

}  // namespace varne
