#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace varne {

// A plug-in's whole state as one little-endian byte record without padding:
//   "OAST", u32 version 1, u64 plug-in id hash, u32 N, N × (u32 id, f64 plain value),
//   u64 C, C bytes of custom blob, u64 P, P bytes of persist blob.
// Bytes after the persist blob are ignored.

// What an envelope holds.
struct DeserializedState {
  std::vector<std::pair<std::uint32_t, double>> params;  // in file order
  std::optional<std::vector<std::uint8_t>> custom;       // none when C is 0
  std::vector<std::uint8_t> persist;  // empty when the record ends before its length

  bool operator==(const DeserializedState&) const = default;
};

// Why bytes are not an envelope of the expected plug-in.
struct EnvelopeError {
  struct BadMagic {
    bool operator==(const BadMagic&) const = default;
  };
  struct UnsupportedVersion {
    std::uint32_t version;
    bool operator==(const UnsupportedVersion&) const = default;
  };
  struct Truncated {
    bool operator==(const Truncated&) const = default;
  };
  // A whole, well-formed envelope of another plug-in.
  struct IdMismatch {
    DeserializedState state;
    std::uint64_t hash;
    bool operator==(const IdMismatch&) const = default;
  };

  std::variant<BadMagic, UnsupportedVersion, Truncated, IdMismatch> kind;

  // "too short or no magic", "unsupported version", "truncated", "id mismatch".
  std::string display() const;
  bool operator==(const EnvelopeError&) const = default;
};

// A state, or why the bytes are not one.
using ParsedState = std::variant<DeserializedState, EnvelopeError>;

// The envelope of these values and blobs; `ids` and `values` pair up by index (as
// `Params::collect_values` gives them). An empty custom blob is written as none.
std::vector<std::uint8_t> serialize_state(std::uint64_t id_hash, std::span<const std::uint32_t> ids,
                                          std::span<const double> values,
                                          std::span<const std::uint8_t> custom,
                                          std::span<const std::uint8_t> persist);

// Reads a whole envelope; the hash is compared only after everything else was read.
ParsedState parse_state(std::span<const std::uint8_t> bytes, std::uint64_t expected_hash);

// The state, or none for any error, another plug-in's envelope included.
std::optional<DeserializedState> deserialize_state(std::span<const std::uint8_t> bytes,
                                                   std::uint64_t expected_hash);

}  // namespace varne
