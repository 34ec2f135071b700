#include "framework/standalone/jack_lister.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "framework/standalone/jack_clients.h"
#include "framework/standalone/quiet_system_libraries.h"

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
  char text[48];
  std::snprintf(text, sizeof text, "opening a client failed (status 0x%x)", unsigned(status));
  return text;
}

}  // namespace

JackLister::JackLister(std::string client_name, OpenFn open)
    : client_name_(std::move(client_name)), open_(open ? std::move(open) : OpenFn(libjack_open)) {
  silence_system_libraries();
}

JackLister::~JackLister() {
  std::lock_guard lock(mutex_);
  jack_clients::close(client_);
}

JackReach JackLister::open_unlocked(jack_clients::Client*& client) {
  jack_status_t status{};
  for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
    if (attempt > 0) std::this_thread::sleep_for(kRetryPause);
    status = jack_status_t{};
    client = open_(client_name_.c_str(), &status);
    if (client) return {JackReach::Kind::Connected, {}};
    // No server to connect to at all: nothing to wait for.
    if (status & JackServerFailed) return {JackReach::Kind::NoServer, {}};
  }
  return {JackReach::Kind::NoAnswer, status_text(status)};
}

JackReach JackLister::use(const std::function<void(jack_client_t*)>& look) {
  std::unique_lock lock(mutex_);
  // Another look is opening the client, which with its retries can take seconds: this one does
  // not wait behind it.
  if (opening_) return {JackReach::Kind::NoAnswer, "another look is still opening its client"};
  // A lost client is closed, and another one opened.
  if (client_ && jack_clients::gone(client_)) {
    jack_clients::close(client_);
    client_ = nullptr;
  }
  if (!client_) {
    opening_ = true;
    lock.unlock();
    jack_clients::Client* client = nullptr;
    const JackReach reach = open_unlocked(client);
    lock.lock();
    opening_ = false;
    if (!client) return reach;
    client_ = client;
    ++opens_;
  }
  look(jack_clients::jack(client_));
  return {JackReach::Kind::Connected, {}};
}

std::size_t JackLister::opens() const {
  std::lock_guard lock(mutex_);
  return opens_;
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
