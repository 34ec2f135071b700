#pragma once

namespace dobrix::varne_standalone {

// alsa-lib and libjack talk on stderr by default (missing cards, no server, no sequencer), and
// listings must print only their own lines: both are silenced once, before the first query of
// either device layer.
void silence_system_libraries();

}  // namespace dobrix::varne_standalone
