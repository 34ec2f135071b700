#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "framework/standalone/midi_layer.h"

namespace dobrix::varne_standalone {

// A MIDI layer that tests drive: sources come and go and send bytes at run time, clients and
// connections can be made to fail, and every connection made is recorded. Thread-safe: the MIDI
// thread uses it while the test changes it.
class FakeMidiLayer : public MidiLayer {
 public:
  struct ConnectionRecord {
    std::size_t source_id;
    std::string source_name;
    std::string in_port;
    bool open = true;
  };

  FakeMidiLayer();

  // Adds a source at the end of the listing; answers its id.
  std::size_t add_source(std::string name, bool online = true);
  void remove_source(std::size_t id);
  // Delivers the bytes to every open connection from the source, on the calling thread.
  void feed(std::size_t id, std::vector<std::uint8_t> bytes);

  // Runs on every listing after its sources are read, before they are returned; outside the
  // layer's lock, so that a test can hold a listing that read an older list.
  void on_sources(std::function<void()> hook);

  void set_fail_clients(bool fail);
  void set_fail_connects(bool fail);

  std::vector<ConnectionRecord> connections() const;
  std::vector<ConnectionRecord> open_connections() const;
  std::size_t clients_created() const;
  // Source listings and clients made on that thread.
  std::size_t enumerations_on(std::thread::id thread) const;

  std::vector<MidiSource> sources() override;
  std::unique_ptr<MidiClient> create_client(std::string_view name) override;

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace dobrix::varne_standalone
