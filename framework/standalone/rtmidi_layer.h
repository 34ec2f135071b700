#pragma once

#include "framework/standalone/midi_layer.h"

namespace dobrix::varne_standalone {

// The MIDI layer over RtMidi: the ALSA sequencer when it opens and JACK MIDI when a server
// answers, both when both do, ALSA's ports first. Linux has no "offline" state, so every listed
// source is online. JACK sources are named by their full port names ("client:port").
class RtMidiLayer : public MidiLayer {
 public:
  std::vector<MidiSource> sources() override;
  std::unique_ptr<MidiClient> create_client(std::string_view name) override;
};

}  // namespace dobrix::varne_standalone
