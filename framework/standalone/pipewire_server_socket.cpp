#include "framework/standalone/pipewire_server_socket.h"

#include <optional>

namespace dobrix::varne_standalone {

std::vector<std::string> pipewire_server_sockets(const cli::EnvLookup& lookup) {
  // An empty variable counts as unset, as it does for the library.
  const auto set = [&](const char* name) {
    std::optional<std::string> value = lookup(name);
    return value && !value->empty() ? value : std::nullopt;
  };
  const std::string name = set("PIPEWIRE_REMOTE").value_or("pipewire-0");
  if (name.starts_with('/')) return {name};
  std::vector<std::string> sockets;
  // Every folder the library may try, not only the first it finds: a socket elsewhere is no
  // PipeWire server's all the same.
  for (const char* folder : {"PIPEWIRE_RUNTIME_DIR", "XDG_RUNTIME_DIR", "USERPROFILE"}) {
    if (const std::optional<std::string> path = set(folder)) sockets.push_back(*path + "/" + name);
  }
  sockets.push_back("/run/pipewire/" + name);
  return sockets;
}

}  // namespace dobrix::varne_standalone
