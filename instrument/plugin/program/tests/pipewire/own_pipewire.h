#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "instrument/plugin/program/tests/spawned.h"

// A private PipeWire for one test (its own session and system buses, WirePlumber and a null sink,
// "dbx-null"), started by PIPEWIRE_SERVER_SCRIPT and stopped, with everything it started, when
// the handle goes. JACK programs join it through PipeWire's libjack, as `pw-jack` runs them.

namespace dobrix::testing {

// The argument vector that runs `argv` as a desktop account runs a program: with no real-time
// rights (RLIMIT_RTPRIO 0 and, when the tests run as root, no CAP_SYS_NICE), so that PipeWire's
// real-time module in each libjack client turns to the system bus for RTKit, as it does there.
// `preload` is preloaded into the program alone, not into the tools that set this up.
inline std::vector<std::string> as_a_desktop_account(const std::vector<std::string>& argv,
                                                     const std::string& preload) {
  std::vector<std::string> out = {PRLIMIT, "--rtprio=0:0"};
  if (geteuid() == 0) out.insert(out.end(), {SETPRIV, "--bounding-set=-sys_nice", "--"});
  out.insert(out.end(), {ENV_PROGRAM, "LD_PRELOAD=" + preload});
  out.insert(out.end(), argv.begin(), argv.end());
  return out;
}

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

  // The processes connected to the private system bus, as the bus tells them.
  std::vector<pid_t> on_the_system_bus() const {
    const std::string address = environment_.count("DBUS_SYSTEM_BUS_ADDRESS")
                                    ? environment_.at("DBUS_SYSTEM_BUS_ADDRESS")
                                    : std::string();
    const auto ask = [&](const std::vector<std::string>& call) {
      std::vector<std::string> argv = {DBUS_SEND, "--bus=" + address, "--print-reply",
                                       "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus"};
      argv.insert(argv.end(), call.begin(), call.end());
      return run_program(argv, {}).out;
    };
    std::vector<pid_t> pids;
    std::istringstream names(ask({"org.freedesktop.DBus.ListNames"}));
    for (std::string word; names >> word;) {
      // Unique names only (":1.4"), quoted in the reply.
      if (!word.starts_with("\":")) continue;
      const std::string name = word.substr(1, word.size() - 2);
      std::istringstream reply(
          ask({"org.freedesktop.DBus.GetConnectionUnixProcessID", "string:" + name}));
      for (std::string part; reply >> part;) {
        if (part == "uint32" && reply >> part) pids.push_back(pid_t(std::stol(part)));
      }
    }
    return pids;
  }

 private:
  int script(const char* action) const {
    return std::system(
        ("'" PIPEWIRE_SERVER_SCRIPT "' " + std::string(action) + " '" + folder_.string() + "'")
            .c_str());
  }

  // The script's env.sh: lines of export NAME='value', and unset NAME (kept empty here, which
  // leaves the variable out of a child's environment).
  void read_environment() {
    std::ifstream in(folder_ / "env.sh");
    for (std::string line; std::getline(in, line);) {
      if (line.starts_with("unset ")) {
        environment_[line.substr(6)] = "";
        continue;
      }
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
