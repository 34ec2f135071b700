#pragma once

// Counts the clients and ports that register with a JACK server while it watches: a monitor
// client of its own, told by libjack of every client that joins and every port registered. Header
// only, over libjack.

#include <jack/jack.h>

#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace dobrix::varne_standalone::testing {

class JackRegistrations {
 public:
  // Joins the server JACK_DEFAULT_SERVER names, as `name`.
  explicit JackRegistrations(const std::string& name) {
    client_ = jack_client_open(name.c_str(), JackNoStartServer, nullptr);
    if (!client_) return;
    jack_set_client_registration_callback(client_, &JackRegistrations::on_client, this);
    jack_set_port_registration_callback(client_, &JackRegistrations::on_port, this);
    if (jack_activate(client_) != 0) {
      jack_client_close(client_);
      client_ = nullptr;
    }
  }
  ~JackRegistrations() {
    if (client_) jack_client_close(client_);
  }
  JackRegistrations(const JackRegistrations&) = delete;
  JackRegistrations& operator=(const JackRegistrations&) = delete;

  bool ok() const { return client_ != nullptr; }

  // The clients that joined since the last call.
  std::vector<std::string> take() {
    std::lock_guard lock(mutex_);
    return std::exchange(joined_, {});
  }

  // The full names of the ports registered since the last call.
  std::vector<std::string> take_ports() {
    std::lock_guard lock(mutex_);
    return std::exchange(ports_, {});
  }

 private:
  static void on_client(const char* name, int registered, void* self) {
    if (!registered) return;
    auto* me = static_cast<JackRegistrations*>(self);
    std::lock_guard lock(me->mutex_);
    me->joined_.emplace_back(name ? name : "");
  }

  static void on_port(jack_port_id_t id, int registered, void* self) {
    if (!registered) return;
    auto* me = static_cast<JackRegistrations*>(self);
    const jack_port_t* port = jack_port_by_id(me->client_, id);
    const char* name = port ? jack_port_name(port) : nullptr;
    std::lock_guard lock(me->mutex_);
    me->ports_.emplace_back(name ? name : "");
  }

  jack_client_t* client_ = nullptr;
  std::mutex mutex_;
  std::vector<std::string> joined_;
  std::vector<std::string> ports_;
};

}  // namespace dobrix::varne_standalone::testing
