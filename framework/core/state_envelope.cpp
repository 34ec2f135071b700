/*
 * Writes a plug-in's state as one byte record and reads it back. `serialize_state` lays the fields
 * down in the order `parse_state` walks them, so the two must change together. `parse_state` does
 * the checking and returns a state or a reason; `deserialize_state` drops the reason, while
 * `parse_or_migrate` prints some reasons before returning none. Reading carries one offset from
 * the entries through both blobs.
 */
#include "framework/core/state_envelope.h"

#include <bit>
#include <cstdio>
#include <cstring>

#include "framework/core/fnv1a.h"
#include "framework/core/plugin_info.h"
#include "framework/utils/little_endian.h"
#include "framework/utils/panic.h"

namespace varne {

namespace {

// Reading compares these bytes while writing puts out the word below, so both must spell the same
// four characters.
constexpr std::uint8_t kEnvelopeMagic[4] = {'O', 'A', 'S', 'T'};
constexpr std::uint32_t kEnvelopeMagicWord = 0x5453414F;  // "OAST" read as little-endian
constexpr std::uint32_t kEnvelopeVersion = 1;
constexpr std::size_t kHeader = 20;  // magic, version, hash, N
constexpr std::size_t kEntry = 12;   // u32 id, f64 value

void put_bytes(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> bytes) {
  put_le<std::uint64_t>(out, bytes.size());
  out.insert(out.end(), bytes.begin(), bytes.end());
}

// Reads a u64 length and that many bytes at `at`; none when either runs past the end.
std::optional<std::span<const std::uint8_t>> get_blob(std::span<const std::uint8_t> bytes,
                                                      std::uint64_t& at) {
  // `at` must not lie past the end, or this unsigned subtraction would wrap to a huge remainder.
  if (bytes.size() - at < 8) return std::nullopt;
  const std::uint64_t len = get_le<std::uint64_t>(bytes, at);
  at += 8;
  // Compared with what is left, because `at + len` could wrap for a length near the 64-bit limit
  // and seem to fit.
  if (len > bytes.size() - at) return std::nullopt;
  auto blob = bytes.subspan(at, len);
  at += len;
  return blob;
}

}  // namespace

std::string EnvelopeError::display() const {
  switch (kind) {
    case Kind::BadMagic:
      return "too short or no magic";
    case Kind::UnsupportedVersion:
      return "unsupported version";
    case Kind::Truncated:
      return "truncated";
    case Kind::IdMismatch:
      break;
  }
  return "id mismatch";
}

std::vector<std::uint8_t> serialize_state(std::uint64_t id_hash, std::span<const std::uint32_t> ids,
                                          std::span<const double> values,
                                          std::span<const std::uint8_t> custom,
                                          std::span<const std::uint8_t> persist) {
  if (ids.size() != values.size()) throw Panic("parameter ids and values differ in length");
  std::vector<std::uint8_t> out;
  // The 16 covers the two u64 blob lengths. One parameter, a 3-byte custom blob and an empty
  // persist blob take 20 + 12 + 16 + 3 = 51 bytes.
  out.reserve(kHeader + kEntry * ids.size() + 16 + custom.size() + persist.size());
  put_le<std::uint32_t>(out, kEnvelopeMagicWord);
  put_le<std::uint32_t>(out, kEnvelopeVersion);
  put_le<std::uint64_t>(out, id_hash);
  put_le<std::uint32_t>(out, static_cast<std::uint32_t>(ids.size()));
  for (std::size_t i = 0; i < ids.size(); ++i) {
    put_le<std::uint32_t>(out, ids[i]);
    // Storing the bit pattern brings each value back exactly, with no rounding.
    put_le<std::uint64_t>(out, std::bit_cast<std::uint64_t>(values[i]));
  }
  put_bytes(out, custom);
  put_bytes(out, persist);
  return out;
}

ParsedState parse_state(std::span<const std::uint8_t> bytes, std::uint64_t expected_hash) {
  if (bytes.size() < 8 || std::memcmp(bytes.data(), kEnvelopeMagic, 4) != 0) {
    return EnvelopeError::bad_magic();
  }
  const auto version = get_le<std::uint32_t>(bytes, 4);
  // Tested before the full header length, so a record of another version reports that version even
  // when it is shorter than 20 bytes.
  if (version != kEnvelopeVersion) return EnvelopeError::unsupported_version(version);
  if (bytes.size() < kHeader) return EnvelopeError::truncated();
  const auto hash = get_le<std::uint64_t>(bytes, 8);
  const auto count = get_le<std::uint32_t>(bytes, 16);

  // Room only for the entries the data can hold, so a forged count cannot force a huge
  // allocation.
  const std::uint64_t fitting = (bytes.size() - kHeader) / kEntry;
  // For 50 bytes, (50 - 20) / 12 gives 2, so a count of 3 is refused. Past this check the loop
  // needs no bounds test of its own.
  if (count > fitting) return EnvelopeError::truncated();
  DeserializedState state;
  state.params.reserve(count);
  std::uint64_t at = kHeader;
  for (std::uint32_t i = 0; i < count; ++i, at += kEntry) {
    state.params.emplace_back(get_le<std::uint32_t>(bytes, at),
                              std::bit_cast<double>(get_le<std::uint64_t>(bytes, at + 4)));
  }

  auto custom = get_blob(bytes, at);
  if (!custom) return EnvelopeError::truncated();
  // A zero length leaves the optional empty, which makes `restore_plugin` skip the runtime's
  // `load_state`.
  if (!custom->empty()) state.custom.emplace(custom->begin(), custom->end());

  // A record may end after the custom blob, and fewer than 8 left-over bytes are ignored. From 8
  // bytes on they are read as a length, which must then fit.
  if (bytes.size() - at >= 8) {
    auto persist = get_blob(bytes, at);
    if (!persist) return EnvelopeError::truncated();
    state.persist.assign(persist->begin(), persist->end());
  }

  // Coming last, this lets the error carry the complete foreign state, while a cut-off record of
  // another plug-in reports `Truncated` instead.
  if (hash != expected_hash) {
    return EnvelopeError::id_mismatch(std::move(state), hash);
  }
  return state;
}

std::optional<DeserializedState> deserialize_state(std::span<const std::uint8_t> bytes,
                                                   std::uint64_t expected_hash) {
  ParsedState parsed = parse_state(bytes, expected_hash);
  // A mismatch error also holds a state, but inside the other alternative, so it yields none here.
  if (auto* state = std::get_if<DeserializedState>(&parsed)) return std::move(*state);
  return std::nullopt;
}

namespace state {

std::optional<DeserializedState> parse_or_migrate(std::span<const std::uint8_t> bytes,
                                                  std::uint64_t expected_hash) {
  ParsedState parsed = parse_state(bytes, expected_hash);
  if (auto* state = std::get_if<DeserializedState>(&parsed)) return std::move(*state);
  const auto& error = std::get<EnvelopeError>(parsed);
  switch (error.kind) {
    case EnvelopeError::Kind::UnsupportedVersion:
      std::fprintf(stderr,
                   "varne: state blob carries envelope version %u; this build reads version 1 - "
                   "load failed\n",
                   static_cast<unsigned>(error.version));
      break;
    case EnvelopeError::Kind::Truncated:
      std::fputs("varne: state blob is a corrupt varne envelope - load failed\n", stderr);
      break;
    case EnvelopeError::Kind::BadMagic:
    case EnvelopeError::Kind::IdMismatch:
      break;
  }
  return std::nullopt;
}

// `restore_plugin` computes the same hash on its own; changing only one of the two would make it
// refuse envelopes marked with this one.
std::uint64_t shared_plugin_state_hash(const PluginInfo& info) { return fnv1a64(info.bundle_id); }

}  // namespace state

}  // namespace varne
