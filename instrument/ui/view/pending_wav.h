#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <variant>

#include "instrument/core/sample.h"
#include "instrument/ui/files/wav_source.h"

namespace dobrix {

// A WAV load parked until the user answers the long-WAV question: either already decoded, or
// still to be read from its source.
struct PendingWav {
  struct Unread {
    WavSource source;
    std::string name;  // the name the sample will carry
    bool operator==(const Unread&) const = default;
  };

  std::variant<std::shared_ptr<const Sample>, Unread> wav;
  std::size_t sound = 0;
  std::size_t osc = 0;

  bool operator==(const PendingWav&) const = default;
};

}  // namespace dobrix
