#pragma once

#include <jack/jack.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "framework/standalone/closing_at_exit.h"
#include "framework/standalone/jack_clients.h"

namespace dobrix::varne_standalone {

// How the JACK server answered the last look. A look cut short by the program's end (Ending)
// tells nothing of the server.
struct JackReach {
  enum class Kind { Connected, NoServer, NoAnswer, Ending };
  Kind kind = Kind::NoServer;
  std::string reason;  // NoAnswer: what libjack reported; Ending: that the program is ending

  bool connected() const { return kind == Kind::Connected; }
  // For NoAnswer: the line that names the server and says why ("JACK server "default" did not
  // answer: ...").
  std::string no_answer_text() const;
};

// One libjack client, kept for the program's life, through which the audio and MIDI layers list
// JACK ports. Every client a program opens makes the server reorder the graph of every program on
// it, so looking at the ports must not open one each time. The client is never activated, so that
// it adds no work to the server's cycles. A server that goes away is noticed through jack_clients
// (on PipeWire's libjack, which tells only activated clients, by the end of the client's
// connection to the PipeWire server) and the client is reopened on a later look, which then sees
// the new server's graph; with no server at first, the client is opened once one appears.
// Thread-safe: every look runs under one lock. Opening the client (with its retries), and closing
// a lost one, run on a thread of their own with no lock held: a look meanwhile answers NoAnswer at
// once, and the look that started them waits for them at most kOpenDeadline. A libjack call that
// never returns (a stuck server) is left behind on that thread. At exit (closing_at_exit) the
// client is closed, an opening under way is waited for within the closing's deadline and what it
// opened closed, and the look waiting for it and later looks answer Ending.
class JackLister {
 public:
  // Opens a client as jack_clients::open does; tests hand in a stand-in.
  using OpenFn = std::function<jack_clients::Client*(const char* name, jack_status_t* status)>;

  // How long a look waits for an opening, over all its tries, before it answers NoAnswer.
  static constexpr std::chrono::seconds kOpenDeadline{5};

  explicit JackLister(std::string client_name = "varne-standalone-list", OpenFn open = {});
  ~JackLister();
  JackLister(const JackLister&) = delete;
  JackLister& operator=(const JackLister&) = delete;

  // Calls `look` with the live client under the lock, opening it first when needed, through
  // jack_clients::use_now: `look` only reads libjack's shared memory (listing ports, reading the
  // sample rate). A server that exists but does not answer is asked a few times more before the
  // look gives up; a look that finds another opening under way, the lister's or one that may free
  // its client, gives up at once (NoAnswer). In verbose mode a look that has waited a second for
  // its opening says so, once.
  JackReach use(const std::function<void(jack_client_t*)>& look);

  // How many clients this lister has opened so far.
  std::size_t opens() const;

  // What the lister shares with its opening thread, which may outlive it.
  struct Shared;

 private:
  std::shared_ptr<Shared> shared_;
  closing_at_exit::Registration closing_;  // closes the client at exit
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
