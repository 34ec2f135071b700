#include "framework/standalone/libjack_kind.h"

#include <jack/jack.h>

#include <cstring>

namespace dobrix::varne_standalone {

bool libjack_is_pipewire() {
  // The library that was loaded tells, with no server needed.
  static const bool pipewire = [] {
    const char* version = jack_get_version_string();
    return version && std::strstr(version, "PipeWire");
  }();
  return pipewire;
}

}  // namespace dobrix::varne_standalone
