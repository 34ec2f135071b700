#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "framework/standalone/jack_lister.h"
#include "framework/standalone/jack_midi_input.h"
#include "framework/standalone/midi_layer.h"

namespace dobrix::varne_standalone {

// The MIDI layer: the ALSA sequencer through RtMidi when it opens and JACK MIDI when a server
// answers, both when both do, ALSA's ports first. Linux has no "offline" state, so every listed
// source is online. JACK sources are named by their full port names ("client:port"). JACK ports
// are listed through one long-lived lister client, and received on one JACK client of our own
// (JackMidiInput), opened when the first source is connected, so that looking for an absent source
// registers nothing with the server. RtMidi's JACK input is not used: it unregisters its port on a
// client whose server has gone, which crashes.
class RtMidiLayer : public MidiLayer {
 public:
  // `lister` lists the JACK ports (none: the process's own).
  explicit RtMidiLayer(std::shared_ptr<JackLister> lister = nullptr);

  std::vector<MidiSource> sources() override;
  // None when a JACK server exists but did not answer, or the program's end cut the look short.
  std::optional<std::vector<MidiSource>> try_sources() override;
  std::unique_ptr<MidiClient> create_client(std::string_view name) override;
  std::optional<std::string> unreachable() const override;
  std::uint64_t skipped_cycles() const override { return jack_input_->skipped_cycles(); }

 private:
  // The sources, and whether every service that exists answered.
  std::vector<MidiSource> list(bool& answered);

  std::shared_ptr<JackLister> lister_;
  mutable std::mutex problem_mutex_;
  std::optional<std::string> problem_;  // of the last look
  std::shared_ptr<JackMidiInput> jack_input_ = std::make_shared<JackMidiInput>();
};

}  // namespace dobrix::varne_standalone
