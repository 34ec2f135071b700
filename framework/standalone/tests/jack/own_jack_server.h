#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

// A JACK server of one test's own, which the test may stop and start again; JACK_DEFAULT_SERVER
// names it while it lives. Its name is the build tree's test server's with "-lost" added, so that
// no other tree's tests (nor the shared server of this one) meet it.

namespace dobrix::varne_standalone::testing {

class OwnServer {
 public:
  // A verbose server logs what it does with its clients (jackd -v) to log(). A client timeout
  // (jackd -t, in ms) other than the server's default is given when not 0. The "system" client
  // has the given numbers of playback and capture ports when they are not negative (else the
  // driver's two).
  explicit OwnServer(bool verbose = false, int client_timeout_ms = 0, int playback_ports = -1,
                     int capture_ports = -1)
      : folder_(std::filesystem::temp_directory_path() /
                ("dobrix-lost-server-" + std::to_string(getpid()))),
        verbose_(verbose),
        client_timeout_ms_(client_timeout_ms),
        playback_ports_(playback_ports),
        capture_ports_(capture_ports) {
    if (const char* shared = std::getenv("JACK_DEFAULT_SERVER")) shared_ = shared;
    started_ = script("start") == 0;
    setenv("JACK_DEFAULT_SERVER", LOST_JACK_SERVER, 1);
  }
  ~OwnServer() {
    resume();  // a stopped process ignores SIGTERM until it goes on
    stop();
    if (shared_) {
      setenv("JACK_DEFAULT_SERVER", shared_->c_str(), 1);
    } else {
      unsetenv("JACK_DEFAULT_SERVER");
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  OwnServer(const OwnServer&) = delete;
  OwnServer& operator=(const OwnServer&) = delete;

  bool started() const { return started_; }
  // A clean shutdown (SIGTERM): the server tells its clients.
  bool stop() { return script("stop") == 0; }
  // A crash (SIGKILL): the clients find their connection gone.
  bool kill() { return script("kill") == 0; }
  bool start() { return script("start") == 0; }
  // A stuck server (SIGSTOP): it stays there but answers nothing until resumed (SIGCONT).
  bool pause() { return script("pause") == 0; }
  bool resume() { return script("resume") == 0; }
  std::filesystem::path log() const { return folder_ / "jackd.log"; }

 private:
  int script(const char* action) const {
    const std::string timeout =
        client_timeout_ms_ ? "JACK_SERVER_TIMEOUT=" + std::to_string(client_timeout_ms_) + " " : "";
    const std::string playback =
        playback_ports_ >= 0 ? "JACK_SERVER_PLAYBACK=" + std::to_string(playback_ports_) + " " : "";
    const std::string capture =
        capture_ports_ >= 0 ? "JACK_SERVER_CAPTURE=" + std::to_string(capture_ports_) + " " : "";
    return std::system((std::string(verbose_ ? "JACK_SERVER_VERBOSE=1 " : "") + timeout + playback +
                        capture +
                        "'" JACK_SERVER_SCRIPT "' " + std::string(action) +
                        " " LOST_JACK_SERVER " '" + folder_.string() + "'")
                           .c_str());
  }

  std::filesystem::path folder_;
  bool verbose_ = false;
  int client_timeout_ms_ = 0;
  int playback_ports_ = -1;
  int capture_ports_ = -1;
  std::optional<std::string> shared_;
  bool started_ = false;
};

}  // namespace dobrix::varne_standalone::testing
