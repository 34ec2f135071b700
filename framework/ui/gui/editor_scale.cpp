/*
 * Keeps a scale as the bits of a double in an atomic that copies of the handle share. Values are
 * checked on the way in, by the constructor and the setter, so reading needs no check.
 */
#include "framework/ui/gui/editor_scale.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <string>

#include "framework/utils/log.h"

namespace varne {
namespace {

bool usable(double value) { return std::isfinite(value) && value > 0.0; }

// Shortest text of a double, without an exponent ("2", "0.5", "inf", "NaN").
std::string show(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  // Fixed notation gives 1e308 309 digits and 5e-324 324 decimals, so 400 characters hold any
  // finite double.
  char buffer[400];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  return std::string(buffer, result.ptr);
}

}  // namespace

EditorScale::EditorScale(double value)
    : bits_(std::make_shared<std::atomic<std::uint64_t>>(
          std::bit_cast<std::uint64_t>(usable(value) ? value : 1.0))) {}

void EditorScale::set(double value) {
  if (!usable(value)) {
    log::warn("varne_gui::platform", "EditorScale::set ignored a bad value (" + show(value) +
                                         "); expected finite, positive f64");
    return;
  }
  bits_->store(std::bit_cast<std::uint64_t>(value), std::memory_order_relaxed);
}

double EditorScale::get() const {
  return std::bit_cast<double>(bits_->load(std::memory_order_relaxed));
}

std::pair<bool, float> EditorScale::take_change(float& last_applied) const {
  float value = get_f32();
  // Compared as floats, so a change too small for a float to show counts as none.
  if (value == last_applied) return {false, value};
  last_applied = value;
  return {true, value};
}

}  // namespace varne
