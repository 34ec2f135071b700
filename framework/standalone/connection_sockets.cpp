#include "framework/standalone/connection_sockets.h"

#include <dirent.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace dobrix::varne_standalone::connection_sockets {

namespace {

// The socket's inode while `fd` is a socket, else 0.
ino_t socket_inode(int fd) {
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISSOCK(status.st_mode)) return 0;
  return status.st_ino;
}

// The path of the socket file the socket is connected to; empty for an abstract or unnamed peer.
std::string peer_path(int fd) {
  sockaddr_un peer{};
  socklen_t size = sizeof peer;
  if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &size) != 0) return {};
  if (peer.sun_family != AF_UNIX || size <= offsetof(sockaddr_un, sun_path)) return {};
  const std::size_t length =
      std::min<std::size_t>(size - offsetof(sockaddr_un, sun_path), sizeof peer.sun_path);
  return std::string(peer.sun_path, ::strnlen(peer.sun_path, length));
}

// Whether the two paths name one file: the server may have named its folder otherwise (through
// a link) than the client did.
bool same_file(const std::string& a, const std::string& b) {
  if (a == b) return true;
  struct stat first {};
  struct stat second {};
  return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
         first.st_dev == second.st_dev && first.st_ino == second.st_ino;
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
                                    const std::vector<Socket>& now,
                                    const std::vector<std::string>& servers) {
  std::vector<Socket> found;
  for (const Socket& socket : now) {
    const bool old = std::any_of(before.begin(), before.end(), [&](const Socket& earlier) {
      return earlier.fd == socket.fd && earlier.inode == socket.inode;
    });
    if (old) continue;
    // Asked of the descriptor, then checked to be the same socket still.
    const std::string peer = peer_path(socket.fd);
    if (peer.empty() || socket_inode(socket.fd) != socket.inode) continue;
    if (std::any_of(servers.begin(), servers.end(),
                    [&](const std::string& server) { return same_file(peer, server); })) {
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
