#pragma once

#include <string>
#include <vector>

#include "framework/standalone/cli.h"

namespace dobrix::varne_standalone {

// The socket files at which PipeWire's client library looks for its server, named as it names
// them: the remote that PIPEWIRE_REMOTE names, else "pipewire-0"; as it is when it is a path from
// the root, else in each folder that PIPEWIRE_RUNTIME_DIR, XDG_RUNTIME_DIR or USERPROFILE names
// and in the system folder, /run/pipewire. A remote that only PipeWire's own configuration names
// is not among them. Reads only the environment.
std::vector<std::string> pipewire_server_sockets(
    const cli::EnvLookup& lookup = cli::process_environment());

}  // namespace dobrix::varne_standalone
