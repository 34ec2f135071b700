#include "framework/standalone/connection_sockets.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "framework/standalone/pipewire_server_socket.h"

namespace dobrix::varne_standalone::connection_sockets {
namespace {

namespace fs = std::filesystem;

// A server's socket file in a folder; connect() makes a connection to it.
class Server {
 public:
  explicit Server(const fs::path& path) : path_(path) {
    listening_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const sockaddr_un address = address_of(path_);
    EXPECT_EQ(::bind(listening_, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(::listen(listening_, 4), 0);
  }
  ~Server() { ::close(listening_); }

  // A client's socket, connected, and the server's end of it.
  std::pair<int, int> connect() const {
    const int client = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const sockaddr_un address = address_of(path_);
    EXPECT_EQ(::connect(client, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    return {client, ::accept(listening_, nullptr, nullptr)};
  }

 private:
  static sockaddr_un address_of(const fs::path& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    return address;
  }

  fs::path path_;
  int listening_ = -1;
};

// A PipeWire server's socket file and a bus's in a scratch folder, and one call, between two
// looks, that connects to both, as PipeWire's libjack does on an account that may not raise its
// own priority; meanwhile another part of the process opens a socket with no file behind it.
class Connection {
 public:
  Connection() {
    static int made = 0;
    folder_ = fs::temp_directory_path() /
              ("dobrix-sockets-" + std::to_string(getpid()) + "-" + std::to_string(++made));
    fs::create_directories(folder_);
    server_.emplace(folder_ / "pipewire-0");
    bus_.emplace(folder_ / "bus");
    before_ = held();
    std::tie(client_, served_) = server_->connect();
    std::tie(bus_client_, bus_served_) = bus_->connect();
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair_), 0);
    now_ = held();
  }
  ~Connection() {
    for (int fd : {client_, served_, bus_client_, bus_served_, pair_[0], pair_[1]}) {
      if (fd >= 0) ::close(fd);
    }
    server_.reset();
    bus_.reset();
    fs::remove_all(folder_);
  }

  const fs::path& folder() const { return folder_; }
  int& client() { return client_; }
  int& served() { return served_; }
  int bus_client() const { return bus_client_; }
  // What the call connected to the given servers' socket files.
  std::vector<Socket> to(const std::vector<std::string>& servers) const {
    return connected_since(before_, now_, servers);
  }
  // The PipeWire server's socket files, named as the library names them with this folder as the
  // runtime folder.
  std::vector<std::string> pipewire() const {
    return pipewire_server_sockets([&](const std::string& name) -> std::optional<std::string> {
      if (name != "XDG_RUNTIME_DIR") return std::nullopt;
      return folder_.string();
    });
  }
  std::vector<Socket> to_pipewire() const { return to(pipewire()); }

 private:
  fs::path folder_;
  std::optional<Server> server_, bus_;
  int client_ = -1, served_ = -1, bus_client_ = -1, bus_served_ = -1;
  int pair_[2] = {-1, -1};
  std::vector<Socket> before_, now_;
};

// Only the connection to the PipeWire server's socket is kept, however the server is named; the
// bus's is left out, so that the client's end is seen while the bus connection lives on.
TEST(ConnectionSockets, OnlyTheServersConnectionIsKept) {
  Connection c;
  const fs::path linked = c.folder().string() + "-link";
  fs::create_directory_symlink(c.folder(), linked);
  struct Case {
    const char* name;
    std::vector<std::string> servers;
    std::vector<int> kept;
  };
  const std::vector<Case> cases = {
      {"named as the library names it", c.pipewire(), {c.client()}},
      {"through a link to its folder", {(linked / "pipewire-0").string()}, {c.client()}},
      {"another server's name", {(c.folder() / "pipewire-1").string()}, {}},
      {"the bus", {(c.folder() / "bus").string()}, {c.bus_client()}},
      {"no server", {}, {}},
  };
  for (const Case& k : cases) {
    std::vector<int> fds;
    for (const Socket& socket : c.to(k.servers)) fds.push_back(socket.fd);
    EXPECT_EQ(fds, k.kept) << k.name;
  }
  fs::remove(linked);

  const std::vector<Socket> kept = c.to_pipewire();
  EXPECT_FALSE(all_ended(kept));
  ::close(c.served());
  c.served() = -1;
  EXPECT_TRUE(all_ended(kept)) << "the server hung up while the bus connection lives";
}

TEST(ConnectionSockets, TheConnectionToAServersFileIsFoundAndItsEndSeen) {
  {
    Connection c;
    ASSERT_EQ(c.to_pipewire().size(), 1u);
    EXPECT_EQ(c.to_pipewire()[0].fd, c.client());
    EXPECT_FALSE(all_ended(c.to_pipewire())) << "a live connection";
  }
  struct Case {
    const char* name;
    void (*end)(Connection&);
  };
  const std::vector<Case> cases = {
      {"the server hung up",
       [](Connection& c) {
         ::close(c.served());
         c.served() = -1;
       }},
      {"the library closed it",
       [](Connection& c) {
         ::close(c.client());
         c.client() = -1;
       }},
      {"its number went to another socket",
       [](Connection& c) {
         const int number = c.client();
         ::close(number);
         const int other = ::socket(AF_UNIX, SOCK_STREAM, 0);
         ASSERT_EQ(other, number);
       }},
  };
  for (const Case& k : cases) {
    Connection c;
    const std::vector<Socket> connected = c.to_pipewire();
    ASSERT_EQ(connected.size(), 1u) << k.name;
    k.end(c);
    EXPECT_TRUE(all_ended(connected)) << k.name;
  }
  EXPECT_FALSE(all_ended({})) << "no socket known: nothing to tell";
}

// Two connections made at once (two clients opening together) both count: the set has ended
// only when both have.
TEST(ConnectionSockets, ASetEndsWhenEverySocketHas) {
  Connection first;
  Connection second;
  std::vector<Socket> both = first.to_pipewire();
  const std::vector<Socket> more = second.to_pipewire();
  both.insert(both.end(), more.begin(), more.end());
  ASSERT_EQ(both.size(), 2u);
  ::close(first.client());
  first.client() = -1;
  EXPECT_FALSE(all_ended(both));
  ::close(second.served());
  second.served() = -1;
  EXPECT_TRUE(all_ended(both));
}

}  // namespace
}  // namespace dobrix::varne_standalone::connection_sockets
