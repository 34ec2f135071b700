#pragma once

// Counts the clients that register with a JACK server while it watches: a monitor client of its
// own, told by libjack of every client that joins. Header only, over libjack.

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

 private:
  static void on_client(const char* name, int registered, void* self) {
    if (!registered) return;
    auto* me = static_cast<JackRegistrations*>(self);
    std::lock_guard lock(me->mutex_);
    me->joined_.emplace_back(name ? name : "");
  }

  jack_client_t* client_ = nullptr;
  std::mutex mutex_;
  std::vector<std::string> joined_;
};

}  // namespace dobrix::varne_standalone::testing
