#include "framework/standalone/pipewire_server_socket.h"

#include <cstdlib>

namespace dobrix::varne_standalone {

std::vector<std::string> pipewire_server_sockets(const EnvironmentLookup& variable) {
  // An empty variable counts as unset, as it does for the library.
  const auto set = [&](const char* name) {
    const char* value = variable(name);
    return value && *value ? value : nullptr;
  };
  const char* remote = set("PIPEWIRE_REMOTE");
  const std::string name = remote ? remote : "pipewire-0";
  if (name.starts_with('/')) return {name};
  std::vector<std::string> sockets;
  // Every folder the library may try, not only the first it finds: a socket elsewhere is no
  // PipeWire server's all the same.
  for (const char* folder : {"PIPEWIRE_RUNTIME_DIR", "XDG_RUNTIME_DIR", "USERPROFILE"}) {
    if (const char* path = set(folder)) sockets.push_back(std::string(path) + "/" + name);
  }
  sockets.push_back("/run/pipewire/" + name);
  return sockets;
}

}  // namespace dobrix::varne_standalone
