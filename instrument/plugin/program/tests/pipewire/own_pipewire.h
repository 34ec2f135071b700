#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <system_error>

// A private PipeWire for one test (its own session bus, WirePlumber and a null sink, "dbx-null"),
// started by PIPEWIRE_SERVER_SCRIPT and stopped, with everything it started, when the handle goes.
// JACK programs join it through PipeWire's libjack, as `pw-jack` runs them.

namespace dobrix::testing {

class OwnPipeWire {
 public:
  OwnPipeWire()
      : folder_(std::filesystem::temp_directory_path() /
                ("dobrix-own-pipewire-" + std::to_string(getpid()))) {
    started_ = script("start") == 0;
    if (started_) read_environment();
  }
  ~OwnPipeWire() { script("stop"); }
  OwnPipeWire(const OwnPipeWire&) = delete;
  OwnPipeWire& operator=(const OwnPipeWire&) = delete;

  bool started() const { return started_; }

  // Ends PipeWire and WirePlumber (SIGTERM, as `systemctl --user restart pipewire` does) and
  // starts them again with the null sink, on the same bus and folders; true once the sink is back.
  bool restart() const { return started_ && script("restart") == 0; }

  // The variables a JACK client runs with to join this PipeWire (and nothing of the account's):
  // its folders and bus, and PipeWire's libjack ahead of JACK's own, as `pw-jack` sets it (ld.so
  // fills in $LIB).
  const std::map<std::string, std::string>& jack_environment() const { return environment_; }

  const std::filesystem::path& folder() const { return folder_; }

 private:
  int script(const char* action) const {
    return std::system(
        ("'" PIPEWIRE_SERVER_SCRIPT "' " + std::string(action) + " '" + folder_.string() + "'")
            .c_str());
  }

  // The script's env.sh: lines of export NAME='value'.
  void read_environment() {
    std::ifstream in(folder_ / "env.sh");
    for (std::string line; std::getline(in, line);) {
      if (!line.starts_with("export ")) continue;
      const std::size_t equals = line.find('=');
      if (equals == std::string::npos) continue;
      std::string value = line.substr(equals + 1);
      if (value.size() >= 2 && value.front() == '\'' && value.back() == '\'') {
        value = value.substr(1, value.size() - 2);
      }
      environment_[line.substr(7, equals - 7)] = value;
    }
    std::string libraries = "/usr/${LIB}/pipewire-0.3/jack";
    if (const char* more = std::getenv("LD_LIBRARY_PATH"); more && *more) {
      libraries += std::string(":") + more;
    }
    environment_["LD_LIBRARY_PATH"] = libraries;
  }

  std::filesystem::path folder_;
  bool started_ = false;
  std::map<std::string, std::string> environment_;
};

}  // namespace dobrix::testing
