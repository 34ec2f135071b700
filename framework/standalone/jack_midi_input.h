#pragma once

#include <memory>
#include <string>

#include "framework/standalone/midi_layer.h"

namespace dobrix::varne_standalone {

// Receives one JACK MIDI source on a libjack client of its own (named `client_name`, which the
// server may number when taken) with one input port named `in_port`, connected from `source` (a
// full port name). Messages reach `callback` on the client's process thread as RtMidi delivered
// them: whole, with system exclusive, timing and active sensing messages left out. A server that
// goes away only marks the client lost; dropping the connection then only closes the client,
// the one call libjack allows on it. Null when the client, its port or the connection fails.
std::unique_ptr<MidiConnection> connect_jack_midi(const std::string& client_name,
                                                  const std::string& source,
                                                  const std::string& in_port,
                                                  MidiBytesCallback callback);

}  // namespace dobrix::varne_standalone
