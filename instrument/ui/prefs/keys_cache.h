#pragma once

// The keyboard settings of the process: read from "keys.json" once, then kept in memory and
// changed only through `update`. An edit of the file by another program shows in the next
// process.

#include <cstdint>
#include <variant>

#include "instrument/ui/prefs/keys.h"

namespace dobrix::keys {

// The changes the settings page makes. A toggle carries the value the page showed and sets its
// opposite, so a click gives what the user saw it offer even if the settings moved since.
struct SetPlay {
  TriggerPlay play;
};
struct InvertPresetKeys {
  bool shown;
};
struct InvertTriggerKeys {
  bool shown;
};
struct SetVelocity {
  std::int32_t velocity;  // clamped to 0..127
};
using Change = std::variant<SetPlay, InvertPresetKeys, InvertTriggerKeys, SetVelocity>;

// The settings; the first call reads the file, and whatever it gives (the defaults after a
// failure, reported once) is kept for the rest of the process.
Keys get();

// Applies the change. A change that alters nothing writes nothing; otherwise "keys.json" is
// written (a failure is printed) and the new settings are kept even when the write failed or
// there is no support folder.
void update(const Change& change);

// Tests start each case from an empty cache, as a new process would.
void reset_cache_for_tests();

}  // namespace dobrix::keys
