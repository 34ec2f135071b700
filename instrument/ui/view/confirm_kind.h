#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <variant>

#include "framework/ui/painter.h"
#include "instrument/ui/view/learn_target.h"

namespace dobrix {

// Which confirmation is open. Equal kinds ask the same question, so toggling one closes it.
struct ConfirmKind {
  // Load the chosen sound preset into pad `pad`.
  struct LoadSound {
    std::size_t pad = 0;
    bool operator==(const LoadSound&) const = default;
  };
  // Load a WAV of `seconds` into oscillator `osc` of sound `sound` after all.
  struct LongWav {
    std::size_t sound = 0;
    std::size_t osc = 0;
    float seconds = 0.0f;
    bool operator==(const LongWav&) const = default;
  };
  // Remove a user folder from the preset or kit menu. The index finds the folder; the label
  // alone names the question, since the index of a folder moves when others are removed.
  struct RemovePresetFolder {
    std::string label;
    std::size_t index = 0;
    bool operator==(const RemovePresetFolder& o) const { return label == o.label; }
  };
  struct RemoveKitFolder {
    std::string label;
    std::size_t index = 0;
    bool operator==(const RemoveKitFolder& o) const { return label == o.label; }
  };
  // Controller `cc` arrived for `target` while another control already uses it.
  struct CcConflict {
    LearnTarget target;
    std::uint8_t cc = 0;
    bool operator==(const CcConflict&) const = default;
  };

  using Variant = std::variant<LoadSound, LongWav, RemovePresetFolder, RemoveKitFolder, CcConflict>;

  Variant which;

  template <class K>
    requires std::constructible_from<Variant, K>
  ConfirmKind(K kind) : which(std::move(kind)) {}

  // The kind's payload when it is a K, else null.
  template <class K>
  const K* as() const {
    return std::get_if<K>(&which);
  }

  bool operator==(const ConfirmKind&) const = default;
};

// The open confirmation and the rectangle it hangs from.
struct OpenConfirm {
  ConfirmKind kind;
  varne::Rect anchor;
  bool operator==(const OpenConfirm&) const = default;
};

}  // namespace dobrix
