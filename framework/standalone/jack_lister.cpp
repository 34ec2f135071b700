#include "framework/standalone/jack_lister.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <thread>
#include <utility>

#include "framework/standalone/closing_at_exit.h"
#include "framework/standalone/jack_clients.h"
#include "framework/standalone/jack_server_probe.h"
#include "framework/standalone/quiet_system_libraries.h"
#include "framework/standalone/spawn_named.h"
#include "framework/standalone/thread_names.h"
#include "framework/standalone/verbose.h"

namespace dobrix::varne_standalone {

namespace {

// A loaded server can miss a client's handshake now and then: a few quick retries ride that out.
constexpr int kOpenAttempts = 4;
constexpr auto kRetryPause = std::chrono::milliseconds(250);

jack_clients::Client* libjack_open(const char* name, jack_status_t* status) {
  return jack_clients::open(name, status);
}

std::string status_text(jack_status_t status) {
  if (status & JackVersionError) return "the server speaks another protocol version";
  if (status & JackShmFailure) return "could not reach its shared memory";
  if (status & JackInitFailure) return "could not initialise the client";
  if (status & JackServerError) return "communication with the server failed";
  if (status & JackServerFailed) return "the server turned the client away";
  char text[48];
  std::snprintf(text, sizeof text, "opening a client failed (status 0x%x)", unsigned(status));
  return text;
}

// Opens a client into `client`, retrying a server that does not answer until `ending` says the
// program ends.
JackReach open_with_retries(const std::string& name, const JackLister::OpenFn& open,
                            const std::function<bool()>& ending, jack_clients::Client*& client) {
  jack_status_t status{};
  for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
    if (attempt > 0) std::this_thread::sleep_for(kRetryPause);
    if (ending()) return {JackReach::Kind::Ending, "the program is ending"};
    status = jack_status_t{};
    client = open(name.c_str(), &status);
    if (client) return {JackReach::Kind::Connected, {}};
    // No server to connect to at all: nothing to wait for. A server that is there but turned
    // the client away is asked again, as one that does not answer.
    if (status & JackServerFailed && !jack_server_listening()) {
      return {JackReach::Kind::NoServer, {}};
    }
  }
  return {JackReach::Kind::NoAnswer, status_text(status)};
}

}  // namespace

std::string JackReach::no_answer_text() const {
  return "JACK server \"" + jack_server_name() + "\" did not answer: " + reason;
}

struct JackLister::Shared {
  std::string client_name;
  OpenFn open;
  std::mutex mutex;
  std::condition_variable settled;  // an opening ended
  jack_clients::Client* client = nullptr;
  bool opening = false;
  std::uint64_t started = 0;   // openings begun
  std::uint64_t finished = 0;  // openings ended
  int threads = 0;             // opening threads that have not yet closed what they had to
  JackReach reach;             // what the last opening that ended found
  bool ended = false;          // the lister is gone: an opening closes what it opened
  std::size_t opens = 0;
};

namespace {

// Closes the client and lets no look open another; an opening under way closes what it opens.
// At exit that opening is waited for, so that the process does not end with a client libjack has
// just opened, which the server would then find dead: the wait is a step of the closing that
// runs at once on a thread of its own (the closing has begun), so the closing's deadline bounds
// it and the other owners' steps do not wait behind it. Otherwise it is not waited for: it may
// be one a stuck server holds.
void end(const std::shared_ptr<JackLister::Shared>& shared, bool at_exit) {
  JackLister::Shared& s = *shared;
  jack_clients::Client* client = nullptr;
  bool opening = false;
  {
    std::lock_guard lock(s.mutex);
    s.ended = true;
    client = std::exchange(s.client, nullptr);
    opening = s.threads > 0;
  }
  jack_clients::close(client);
  if (!at_exit || !opening) return;
  // Run at once, not kept: the registration may go with this call.
  const closing_at_exit::Registration waiting = closing_at_exit::add([shared] {
    std::unique_lock lock(shared->mutex);
    shared->settled.wait(lock, [&] { return shared->threads == 0; });
  });
}

}  // namespace

JackLister::JackLister(std::string client_name, OpenFn open) : shared_(std::make_shared<Shared>()) {
  shared_->client_name = std::move(client_name);
  shared_->open = open ? std::move(open) : OpenFn(libjack_open);
  silence_system_libraries();
  // The lister's users may still look while the process ends: they then find no client.
  closing_ = closing_at_exit::add([shared = shared_] { end(shared, /*at_exit=*/true); });
}

JackLister::~JackLister() { end(shared_, /*at_exit=*/false); }

JackReach JackLister::use(const std::function<void(jack_client_t*)>& look) {
  Shared& s = *shared_;
  std::unique_lock lock(s.mutex);
  if (s.ended) return {JackReach::Kind::Ending, "the program is ending"};
  // Another look is opening the client, which with its retries can take seconds: this one does
  // not wait behind it.
  if (s.opening) return {JackReach::Kind::NoAnswer, "another look is still opening its client"};
  if (!s.client || jack_clients::gone(s.client)) {
    // A lost client is closed, and another one opened.
    jack_clients::Client* lost = std::exchange(s.client, nullptr);
    Fallible<std::thread> thread =
        try_spawn_named(std::string(kJackOpenThreadName), [shared = shared_, lost] {
          jack_clients::close(lost);
          jack_clients::Client* client = nullptr;
          const auto ending = [&] {
            std::lock_guard guard(shared->mutex);
            return shared->ended;
          };
          const JackReach reach =
              open_with_retries(shared->client_name, shared->open, ending, client);
          std::unique_lock guard(shared->mutex);
          shared->opening = false;
          ++shared->finished;
          shared->reach = reach;
          if (shared->ended) {
            guard.unlock();
            jack_clients::close(client);
            guard.lock();
          } else if (client) {
            shared->client = client;
            ++shared->opens;
          }
          --shared->threads;
          shared->settled.notify_all();
        });
    if (!thread) {
      s.client = lost;  // still lost: a later look tries again
      return {JackReach::Kind::NoAnswer, "could not start opening a client: " + thread.error()};
    }
    std::move(thread).value().detach();
    s.opening = true;
    ++s.threads;
    const std::uint64_t mine = ++s.started;
    const auto done = [&] { return s.finished >= mine; };
    const auto begun = std::chrono::steady_clock::now();
    if (!s.settled.wait_for(lock, std::chrono::seconds(1), done) && cli::is_verbose()) {
      lock.unlock();
      std::cerr << "Waiting for the JACK server to answer...\n";
      lock.lock();
    }
    if (!s.settled.wait_until(lock, begun + kOpenDeadline, done)) {
      return {JackReach::Kind::NoAnswer,
              "still waiting after " + std::to_string(kOpenDeadline.count()) + " s"};
    }
    if (s.ended) return {JackReach::Kind::Ending, "the program is ending"};
    if (!s.client) return s.reach;
  }
  switch (jack_clients::use_now(s.client, look)) {
    case jack_clients::Use::Called:
      return {JackReach::Kind::Connected, {}};
    case jack_clients::Use::Busy:
      return {JackReach::Kind::NoAnswer, "another client of the program is still opening"};
    case jack_clients::Use::Gone:
      break;
  }
  // Lost since it was looked at: the look starts again, and opens another.
  lock.unlock();
  return use(look);
}

std::size_t JackLister::opens() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->opens;
}

JackLister& jack_lister() {
  static auto* lister = new JackLister();
  return *lister;
}

std::vector<std::string> jack_port_names(jack_client_t* client, const char* pattern,
                                         const char* type, unsigned long flags) {
  std::vector<std::string> names;
  const char** ports = jack_get_ports(client, pattern, type, flags);
  if (!ports) return names;
  for (const char** p = ports; *p; ++p) names.emplace_back(*p);
  jack_free(ports);
  return names;
}

std::vector<std::string> ports_of_client(const std::vector<std::string>& ports,
                                         std::string_view client) {
  std::vector<std::string> out;
  for (const std::string& port : ports) {
    if (port.size() > client.size() && port.starts_with(client) && port[client.size()] == ':') {
      out.push_back(port);
    }
  }
  return out;
}

}  // namespace dobrix::varne_standalone
