#pragma once

namespace dobrix::varne_standalone {

// Whether the libjack the process runs on is PipeWire's (`pw-jack`) rather than JACK's own.
// The two differ where the program meets them: what a client may read while the graph changes,
// and what becomes of a client whose server went away. Asked once, then remembered.
bool libjack_is_pipewire();

}  // namespace dobrix::varne_standalone
