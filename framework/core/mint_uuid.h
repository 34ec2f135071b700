#pragma once

#include <string>

namespace varne {

// A new random version-4 UUID as 36 lower-case characters (8-4-4-4-12). It names presets, so
// it needs to be unique, not secret: the system's random device mixed with the clock's
// nanoseconds, not cryptographic randomness.
std::string mint_uuid();

}  // namespace varne
