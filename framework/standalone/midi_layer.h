#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace dobrix::varne_standalone {

// One MIDI source of the computer, as the system lists it.
struct MidiSource {
  std::string name;  // empty when the system gives none
  bool online = true;

  bool operator==(const MidiSource&) const = default;
};

// Receives each incoming message's bytes on the layer's delivery thread, which may be a
// real-time thread: it must not lock or allocate.
using MidiBytesCallback = std::function<void(std::span<const std::uint8_t>)>;

// An open connection from one source to one of our input ports; dropping it lets the source go.
class MidiConnection {
 public:
  virtual ~MidiConnection() = default;

  // Whether the connection died with the service it ran on (a sound server that went away), or
  // its source went from it: it delivers nothing more, even when a source of the same name comes
  // back. Never waits.
  virtual bool lost() const { return false; }
};

// A named client of the system's MIDI service, through which ports are listed and connected.
class MidiClient {
 public:
  virtual ~MidiClient() = default;

  // The sources' port names in the layer's order; none for a port whose name cannot be read.
  virtual std::vector<std::optional<std::string>> input_ports() = 0;

  // Connects port `index` of the last listing to our input port named `in_port`, delivering its
  // messages to `callback`. Sources connected to one port may be merged there, each message
  // reaching one of their callbacks: the callbacks of a port's connections must do the same.
  // Null on failure.
  virtual std::unique_ptr<MidiConnection> connect(std::size_t index, std::string_view in_port,
                                                  MidiBytesCallback callback) = 0;
};

// The system's MIDI service. A machine without one simply has no sources.
class MidiLayer {
 public:
  virtual ~MidiLayer() = default;

  virtual std::vector<MidiSource> sources() = 0;
  // The same, or none when a part of the service did not answer this time: a look that tells
  // nothing, not a list without those sources. Layers that always answer keep this default.
  virtual std::optional<std::vector<MidiSource>> try_sources() { return sources(); }
  // Why the last look left out a part of the service that exists but did not answer, as one line
  // ("JACK server "default" did not answer: ..."); none when every part answered, or when only
  // the program's end cut the look short.
  virtual std::optional<std::string> unreachable() const { return std::nullopt; }
  // Message cycles the service let go unread so far, where it has to (see JackMidiInput).
  virtual std::uint64_t skipped_cycles() const { return 0; }
  // Null when the service refuses a client.
  virtual std::unique_ptr<MidiClient> create_client(std::string_view name) = 0;
};

}  // namespace dobrix::varne_standalone
