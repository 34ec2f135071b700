#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace dobrix::varne_standalone::connection_sockets {

// The sockets through which a library call connected this process to a server, so that the
// connection's end can be seen later without asking the library or the server: PipeWire's libjack
// tells a lost server only to activated clients, but closes the lost connection's socket. A socket
// is named by its descriptor and inode, since a closed descriptor's number comes back for other
// files.
struct Socket {
  int fd = -1;
  ino_t inode = 0;
};

// Every socket the process holds now (from /proc/self/fd).
std::vector<Socket> held();

// The sockets among `now` that are not in `before` and are connected to one of the socket files
// `servers` (the same path, or the same file reached another way): those a call between the two
// looks connected to one of those servers. What else the call connected to (a library's bus
// connection) is left out. Other threads may open sockets meanwhile; a connection to one of
// `servers` that another call made at the same time is one too.
std::vector<Socket> connected_since(const std::vector<Socket>& before,
                                    const std::vector<Socket>& now,
                                    const std::vector<std::string>& servers);

// Whether every socket has ended: closed (its descriptor gone or another file's), or hung up by
// the server. False for none. Never waits.
bool all_ended(const std::vector<Socket>& sockets);

}  // namespace dobrix::varne_standalone::connection_sockets
