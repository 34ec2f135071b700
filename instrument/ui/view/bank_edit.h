#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "framework/ui/painter.h"

namespace dobrix {

// The bank number of a kit folder being edited in the kit menu. Once a typed number turns out to
// be another folder's, the edit asks whether to take it over.
struct BankEdit {
  struct Conflict {
    std::string holder;  // the label of the folder that has the number
    std::uint8_t number = 0;
    bool operator==(const Conflict&) const = default;
  };

  std::optional<Conflict> conflict;
  varne::Rect rect;  // the kit-menu row that opened the edit
  std::size_t folder = 0;
  bool fresh = false;

  bool operator==(const BankEdit&) const = default;
};

}  // namespace dobrix
