#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "framework/standalone/closing_at_exit.h"
#include "framework/standalone/midi_layer.h"

namespace dobrix::varne_standalone {

// The program's one libjack client for MIDI input, opened when the first source is connected and
// kept for the program's life. Each input port is registered once, at its first use, and every
// source is connected to it and let go again: a source coming or going registers no port. libjack
// frees a released port's record at once, and a port registered meanwhile takes it; a client still
// connected to the old port then follows the stale connection without end.
//
// A connection counts as lost once libjack tells that it went (the source left, or someone
// disconnected it), so that a source back under the same name is connected again.
//
// A server that goes away only marks the client lost; the connections made on it report lost(),
// and the next connect closes it (the one call libjack then allows) and opens the client again on
// the next server, with its ports. At exit (closing_at_exit) the client is closed, and later
// connects fail. Thread-safe; the connections may outlive this object.
class JackMidiInput {
 public:
  JackMidiInput();
  ~JackMidiInput();
  JackMidiInput(const JackMidiInput&) = delete;
  JackMidiInput& operator=(const JackMidiInput&) = delete;

  // Connects `source` (a full port name) to our input port `in_port`, opening the client (named
  // `client_name`, which the server may number when taken) when it has none. Messages reach
  // `callback` on the client's process thread as RtMidi delivered them: whole, with system
  // exclusive, timing clock, time code and active sensing messages left out. Every source on one
  // port is merged there: its messages reach the callback of one of the port's connections, so
  // a port's connections must share what their callbacks do. Null when the client, the port or
  // the connection fails.
  std::unique_ptr<MidiConnection> connect(const std::string& client_name, const std::string& source,
                                          const std::string& in_port, MidiBytesCallback callback);

  // Process cycles in which one of our ports was not read, in all: its connections had not
  // settled, and the graph could have led the read into a port record released or registered
  // again since.
  std::uint64_t skipped_cycles() const;

  // What the client shares with its connections and the closing at exit.
  struct Shared;

 private:
  std::shared_ptr<Shared> shared_;
  closing_at_exit::Registration closing_;  // closes the client at exit
};

}  // namespace dobrix::varne_standalone
