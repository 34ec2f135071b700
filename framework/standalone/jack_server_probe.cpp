#include "framework/standalone/jack_server_probe.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace dobrix::varne_standalone {

std::string jack_server_name() {
  const char* named = std::getenv("JACK_DEFAULT_SERVER");
  return named && *named ? named : "default";
}

bool jack_server_listening() {
  const std::string server = jack_server_name();
  // Where libjack (JACK 2) finds a server's request socket: its folder, the server's name, the
  // user and the socket's number (0: requests).
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const int length = std::snprintf(address.sun_path, sizeof address.sun_path,
                                   "/dev/shm/jack_%s_%u_0", server.c_str(), unsigned(getuid()));
  if (length < 0 || std::size_t(length) >= sizeof address.sun_path) return false;
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const bool listening =
      connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return listening;
}

}  // namespace dobrix::varne_standalone
