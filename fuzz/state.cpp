// State envelope bytes: parsed, migrated and written again. A state that reads writes an
// envelope that reads back to the same bytes, and the migrating reader agrees with the strict
// one on every whole envelope of this plug-in.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "framework/core/fnv1a.h"
#include "framework/core/state_envelope.h"
#include "fuzz/check.h"

namespace {

std::vector<std::uint8_t> written(std::uint64_t hash, const varne::DeserializedState& s) {
  std::vector<std::uint32_t> ids;
  std::vector<double> values;
  for (const auto& [id, value] : s.params) {
    ids.push_back(id);
    values.push_back(value);
  }
  const std::vector<std::uint8_t> none;
  return varne::serialize_state(hash, ids, values, s.custom ? *s.custom : none, s.persist);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static constexpr std::uint64_t kHash = varne::fnv1a64("ostl.dobrix");
  const std::span<const std::uint8_t> bytes(data, size);
  const varne::ParsedState parsed = varne::parse_state(bytes, kHash);
  const std::optional<varne::DeserializedState> migrated = varne::state::parse_or_migrate(bytes, kHash);
  const auto* state = std::get_if<varne::DeserializedState>(&parsed);
  if (state) FUZZ_CHECK(migrated.has_value());
  if (const auto* error = std::get_if<varne::EnvelopeError>(&parsed)) {
    FUZZ_CHECK(!error->display().empty());
    // Another plug-in's envelope is read whole: what it holds writes and reads like ours.
    if (error->kind == varne::EnvelopeError::Kind::IdMismatch) state = &error->state;
  }
  if (!state) return 0;
  // The writer's form of the state reads back as itself. Values are compared as written bytes,
  // since a NaN value never equals itself.
  const std::vector<std::uint8_t> once = written(kHash, *state);
  const varne::ParsedState reread = varne::parse_state(once, kHash);
  const auto* again = std::get_if<varne::DeserializedState>(&reread);
  FUZZ_CHECK(again != nullptr);
  FUZZ_CHECK(written(kHash, *again) == once);
  return 0;
}
