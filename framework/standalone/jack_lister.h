#pragma once

#include <jack/jack.h>

#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "framework/standalone/jack_clients.h"

namespace dobrix::varne_standalone {

// How the JACK server answered the last look.
struct JackReach {
  enum class Kind { Connected, NoServer, NoAnswer };
  Kind kind = Kind::NoServer;
  std::string reason;  // NoAnswer: what libjack reported

  bool connected() const { return kind == Kind::Connected; }
};

// One libjack client, kept for the program's life, through which the audio and MIDI layers list
// JACK ports. Every client a program opens makes the server reorder the graph of every program on
// it, so looking at the ports must not open one each time. A server that goes away is noticed
// (through jack_clients) and the client is reopened on a later look; with no server at first, the
// client is opened once one appears. Thread-safe: every look runs under one lock, except that the
// opening (with its retries) runs outside it, and a look meanwhile answers NoAnswer at once.
class JackLister {
 public:
  // Opens a client as jack_clients::open does; tests hand in a stand-in.
  using OpenFn = std::function<jack_clients::Client*(const char* name, jack_status_t* status)>;

  explicit JackLister(std::string client_name = "varne-standalone-list", OpenFn open = {});
  ~JackLister();
  JackLister(const JackLister&) = delete;
  JackLister& operator=(const JackLister&) = delete;

  // Calls `look` with the live client under the lock, opening it first when needed. A server
  // that exists but does not answer is asked a few times more before the look gives up; a look
  // that finds another opening under way gives up at once (NoAnswer).
  JackReach use(const std::function<void(jack_client_t*)>& look);

  // How many clients this lister has opened so far.
  std::size_t opens() const;

 private:
  // Opens a client into `client`, retrying a server that does not answer; no lock held.
  JackReach open_unlocked(jack_clients::Client*& client);

  std::string client_name_;
  OpenFn open_;
  mutable std::mutex mutex_;
  jack_clients::Client* client_ = nullptr;
  bool opening_ = false;
  std::size_t opens_ = 0;
};

// The process's lister, made on first use and never freed: libjack threads may still call it
// while the process exits.
JackLister& jack_lister();

// The names of the ports that match, in the server's order (libjack's pattern and flags).
std::vector<std::string> jack_port_names(jack_client_t* client, const char* pattern,
                                         const char* type, unsigned long flags);

// The full port names among `ports` that belong to the client named `client`: those that start
// with that exact name and ":", in their order. A client's name is never used as a pattern.
std::vector<std::string> ports_of_client(const std::vector<std::string>& ports,
                                         std::string_view client);

}  // namespace dobrix::varne_standalone
