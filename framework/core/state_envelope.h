#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace varne {

struct PluginInfo;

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
  enum class Kind : std::uint8_t {
    BadMagic,            // fewer than 8 bytes, or not "OAST"
    UnsupportedVersion,  // `version` holds the version read
    Truncated,           // a field or blob runs past the end
    IdMismatch,          // a whole envelope of another plug-in: `state` and the `hash` found
  };

  static EnvelopeError bad_magic() { return {Kind::BadMagic}; }
  static EnvelopeError unsupported_version(std::uint32_t v) {
    return {Kind::UnsupportedVersion, v};
  }
  static EnvelopeError truncated() { return {Kind::Truncated}; }
  static EnvelopeError id_mismatch(DeserializedState s, std::uint64_t h) {
    return {Kind::IdMismatch, 0, std::move(s), h};
  }

  Kind kind;
  std::uint32_t version = 0;
  DeserializedState state{};
  std::uint64_t hash = 0;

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

namespace state {

// A host's envelope of this plug-in, or none. A wrong version and a truncated envelope are
// reported on standard error in one line each; bytes that are no envelope at all, and another
// plug-in's envelope, are refused silently.
std::optional<DeserializedState> parse_or_migrate(std::span<const std::uint8_t> bytes,
                                                  std::uint64_t expected_hash);

// The id hash that marks the plug-in's envelopes and presets: FNV-1a 64-bit of its bundle id.
std::uint64_t shared_plugin_state_hash(const PluginInfo& info);

}  // namespace state

}  // namespace varne
