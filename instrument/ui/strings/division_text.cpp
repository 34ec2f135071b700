/*
 * Looks up a note division's label by its enum value.
 */
#include "instrument/ui/strings/division_text.h"

#include <array>
#include <cstddef>

namespace dobrix::strings {
namespace {

// In the declaration order of Division.
constexpr std::array<std::string_view, kDivisions> kDivisionLabels = {
    "1/16", "1/8", "1/4", "1/2", "1/1", "2/1", "4/1", "3/2", "3/4", "1/4.", "1/8.", "1/4t", "1/8t"};

}  // namespace

std::string_view division_label(Division division) {
  const auto i = static_cast<std::size_t>(division);
  // A value past the table gives an empty view; the labels are literals, so the view does not
  // expire.
  return i < kDivisionLabels.size() ? kDivisionLabels[i] : std::string_view{};
}

}  // namespace dobrix::strings
