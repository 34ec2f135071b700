/*
 * Checks the list of socket paths where a PipeWire server is expected, worked out from environment
 * variables. The variables come from a lookup function backed by a map, so the result does not
 * depend on the machine running the test.
 */
#include "framework/standalone/pipewire_server_socket.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace dobrix::varne_standalone {
namespace {

// Where the library looks for its server, from the environment alone.
TEST(PipeWireServerSocket, NamedFromTheEnvironmentAsTheLibraryNamesIt) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> environment;
    std::vector<std::string> sockets;
  };
  // Order matters in the expected lists: PIPEWIRE_RUNTIME_DIR, XDG_RUNTIME_DIR, USERPROFILE, then
  // the system folder. A remote's name replaces the file name in each folder, while a remote given
  // as a full path is the whole list.
  const std::vector<Case> cases = {
      {"nothing set: the system folder", {}, {"/run/pipewire/pipewire-0"}},
      {"a desktop session",
       {{"XDG_RUNTIME_DIR", "/run/user/1000"}},
       {"/run/user/1000/pipewire-0", "/run/pipewire/pipewire-0"}},
      {"every folder the library may try",
       {{"PIPEWIRE_RUNTIME_DIR", "/a"}, {"XDG_RUNTIME_DIR", "/b"}, {"USERPROFILE", "/c"}},
       {"/a/pipewire-0", "/b/pipewire-0", "/c/pipewire-0", "/run/pipewire/pipewire-0"}},
      {"a remote by name",
       {{"PIPEWIRE_REMOTE", "studio"}, {"XDG_RUNTIME_DIR", "/b"}},
       {"/b/studio", "/run/pipewire/studio"}},
      {"a remote by its path",
       {{"PIPEWIRE_REMOTE", "/srv/pw/socket"}, {"XDG_RUNTIME_DIR", "/b"}},
       {"/srv/pw/socket"}},
      {"empty variables count as unset",
       {{"PIPEWIRE_REMOTE", ""}, {"PIPEWIRE_RUNTIME_DIR", ""}, {"XDG_RUNTIME_DIR", "/b"}},
       {"/b/pipewire-0", "/run/pipewire/pipewire-0"}},
  };
  for (const Case& k : cases) {
    // A variable set to nothing comes back as an empty string, not as nullopt, so treating it as
    // unset is left to the function under test.
    const auto lookup = [&](const std::string& name) -> std::optional<std::string> {
      const auto at = k.environment.find(name);
      if (at == k.environment.end()) return std::nullopt;
      return at->second;
    };
    EXPECT_EQ(pipewire_server_sockets(lookup), k.sockets) << k.name;
  }
}

}  // namespace
}  // namespace dobrix::varne_standalone
