#include "framework/standalone/connection_sockets.h"

#include <dirent.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>

namespace dobrix::varne_standalone::connection_sockets {

namespace {

// The socket's inode while `fd` is a socket, else 0.
ino_t socket_inode(int fd) {
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISSOCK(status.st_mode)) return 0;
  return status.st_ino;
}

// Whether the socket is connected to a socket file: a server's, not an abstract or unnamed one.
bool connected_to_a_file(int fd) {
  sockaddr_un peer{};
  socklen_t size = sizeof peer;
  if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &size) != 0) return false;
  return peer.sun_family == AF_UNIX && size > offsetof(sockaddr_un, sun_path) &&
         peer.sun_path[0] != '\0';
}

}  // namespace

std::vector<Socket> held() {
  std::vector<Socket> sockets;
  DIR* folder = ::opendir("/proc/self/fd");
  if (!folder) return sockets;
  const int own = ::dirfd(folder);
  while (const dirent* entry = ::readdir(folder)) {
    char* end = nullptr;
    const long fd = std::strtol(entry->d_name, &end, 10);
    if (end == entry->d_name || *end != '\0' || fd == own) continue;
    if (const ino_t inode = socket_inode(int(fd))) sockets.push_back({int(fd), inode});
  }
  ::closedir(folder);
  return sockets;
}

std::vector<Socket> connected_since(const std::vector<Socket>& before,
                                    const std::vector<Socket>& now) {
  std::vector<Socket> found;
  for (const Socket& socket : now) {
    const bool old = std::any_of(before.begin(), before.end(), [&](const Socket& earlier) {
      return earlier.fd == socket.fd && earlier.inode == socket.inode;
    });
    // Asked of the descriptor, then checked to be the same socket still.
    if (!old && connected_to_a_file(socket.fd) && socket_inode(socket.fd) == socket.inode) {
      found.push_back(socket);
    }
  }
  return found;
}

bool all_ended(const std::vector<Socket>& sockets) {
  if (sockets.empty()) return false;
  for (const Socket& socket : sockets) {
    if (socket_inode(socket.fd) != socket.inode) continue;  // closed
    pollfd look{socket.fd, POLLRDHUP, 0};
    if (::poll(&look, 1, 0) == 1 && (look.revents & (POLLHUP | POLLRDHUP | POLLERR | POLLNVAL))) {
      continue;  // the server hung up
    }
    return false;
  }
  return true;
}

}  // namespace dobrix::varne_standalone::connection_sockets
