#pragma once

#include <cstdint>
#include <optional>

#include "framework/ui/painter.h"
#include "framework/ui/widget_id.h"

namespace dobrix {

// A modulation wire being drawn from a source jack.
struct WireDrag {
  static constexpr std::uint8_t IDLE = 255;

  varne::Rect plate;    // the start plate
  varne::Point jack;    // the jack's centre
  varne::Point pointer;
  std::optional<varne::WidgetId> jack_id;
  std::uint8_t color = 0;          // colour number 1-32
  std::uint8_t source_tag = IDLE;  // IDLE: no drag under way
  std::uint8_t source_index = 0;

  bool active() const { return source_tag != IDLE; }
  bool operator==(const WireDrag&) const = default;
};

}  // namespace dobrix
