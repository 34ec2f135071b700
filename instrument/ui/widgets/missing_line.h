#pragma once

#include <string>

#include "framework/ui/color32.h"

namespace dobrix::widgets {

// One row of the missing-sample dialog: whose sample (the sound's label in its colour, the
// oscillator's label in its colour) and the path stored for it.
struct MissingLine {
  std::string sound;
  varne::Color32 sound_color;
  std::string osc;
  varne::Color32 osc_color;
  std::string path;

  bool operator==(const MissingLine&) const = default;
};

}  // namespace dobrix::widgets
