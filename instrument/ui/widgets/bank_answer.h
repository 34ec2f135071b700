#pragma once

#include <cstdint>

namespace dobrix::widgets {

// The answer of the bank-number box in one frame.
struct BankAnswer {
  enum class Code : std::uint8_t {
    Commit = 0,  // `number` (0-127) was entered
    Cancel = 1,
    Open = 2,  // no answer yet
  };

  Code code = Code::Open;
  std::uint16_t number = 0;  // meaningful with Commit only

  static constexpr BankAnswer open() { return {}; }
  static constexpr BankAnswer cancel() { return {Code::Cancel, 0}; }
  static constexpr BankAnswer commit(std::uint16_t n) { return {Code::Commit, n}; }

  bool operator==(const BankAnswer&) const = default;
};

}  // namespace dobrix::widgets
