/*
 * Hashes the parts of a widget's identity into one 64-bit value. The `of` functions start at the
 * FNV offset and feed the running hash through one piece after another, so the order of pieces
 * matters. The `with` functions start afresh and take the parent's value as their first input.
 */
#include "framework/ui/widget_id.h"

namespace varne {
namespace {

constexpr std::uint64_t kFnvOffset = 14695981039346656037ull;
constexpr std::uint64_t kFnvPrime = 1099511628211ull;

// Kinds of hashed pieces: a piece's kind and length go in before its bytes, so no sequence of
// pieces can read as another.
enum : std::uint8_t { kFamily = 1, kText = 2, kIndex = 3, kDerived = 4 };

// FNV-1a xors before it multiplies; the unsigned product wraps modulo 2^64.
std::uint64_t mix_byte(std::uint64_t hash, std::uint8_t byte) { return (hash ^ byte) * kFnvPrime; }

// Shifting feeds the low byte first whatever the machine's byte order: 258 goes in as 2, 1 and six
// zeros.
std::uint64_t mix_u64(std::uint64_t hash, std::uint64_t value) {
  for (int i = 0; i < 8; ++i) hash = mix_byte(hash, static_cast<std::uint8_t>(value >> (8 * i)));
  return hash;
}

std::uint64_t mix_text(std::uint64_t hash, std::uint8_t kind, std::string_view text) {
  hash = mix_byte(hash, kind);
  hash = mix_u64(hash, text.size());
  for (char c : text) hash = mix_byte(hash, static_cast<std::uint8_t>(c));
  return hash;
}

std::uint64_t mix_path(std::uint64_t hash, std::initializer_list<std::int64_t> path) {
  hash = mix_byte(hash, kIndex);
  hash = mix_u64(hash, path.size());
  // Negative indices wrap to unsigned, so -1 goes in as eight 0xFF bytes.
  for (std::int64_t i : path) hash = mix_u64(hash, static_cast<std::uint64_t>(i));
  return hash;
}

}  // namespace

WidgetId WidgetId::of(std::string_view family) {
  return WidgetId(mix_text(kFnvOffset, kFamily, family));
}

WidgetId WidgetId::of(std::string_view family, std::string_view text) {
  return WidgetId(mix_text(mix_text(kFnvOffset, kFamily, family), kText, text));
}

WidgetId WidgetId::of(std::string_view family, std::initializer_list<std::int64_t> path) {
  return WidgetId(mix_path(mix_text(kFnvOffset, kFamily, family), path));
}

WidgetId WidgetId::of(std::string_view family, std::string_view text,
                      std::initializer_list<std::int64_t> path) {
  return WidgetId(mix_path(mix_text(mix_text(kFnvOffset, kFamily, family), kText, text), path));
}

WidgetId WidgetId::with(std::string_view text) const {
  return WidgetId(mix_text(mix_u64(mix_byte(kFnvOffset, kDerived), value_), kText, text));
}

// The index is hashed as a path of length one, which keeps it apart from a text.
WidgetId WidgetId::with(std::int64_t index) const {
  return WidgetId(mix_path(mix_u64(mix_byte(kFnvOffset, kDerived), value_), {index}));
}

}  // namespace varne
