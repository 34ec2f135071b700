#pragma once

#include <cstdint>
#include <string_view>

namespace varne {

// FNV-1a 64-bit of the bytes. Marks state envelopes and preset files with their plug-in's
// `bundle_id`, so a state of another plug-in is recognised.
constexpr std::uint64_t fnv1a64(std::string_view bytes) {
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (char c : bytes) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3ull;
  }
  return hash;
}

}  // namespace varne
