#include "framework/standalone/connection_sockets.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace dobrix::varne_standalone::connection_sockets {
namespace {

namespace fs = std::filesystem;

// A server's socket file in a scratch folder, and one connection to it made between two looks.
class Connection {
 public:
  Connection() {
    static int made = 0;
    folder_ = fs::temp_directory_path() /
              ("dobrix-sockets-" + std::to_string(getpid()) + "-" + std::to_string(++made));
    fs::create_directories(folder_);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = (folder_ / "server-0").string();
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    listening_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
    EXPECT_EQ(::bind(listening_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(::listen(listening_, 4), 0);
    before_ = held();
    client_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
    EXPECT_EQ(::connect(client_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    served_ = ::accept(listening_, nullptr, nullptr);
    // A socket with no server's file behind it, opened meanwhile by another part of the process.
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair_), 0);
    connected_ = connected_since(before_, held());
  }
  ~Connection() {
    for (int fd : {listening_, client_, served_, pair_[0], pair_[1]}) {
      if (fd >= 0) ::close(fd);
    }
    fs::remove_all(folder_);
  }

  int& client() { return client_; }
  int& served() { return served_; }
  const std::vector<Socket>& connected() const { return connected_; }

 private:
  fs::path folder_;
  int listening_ = -1, client_ = -1, served_ = -1;
  int pair_[2] = {-1, -1};
  std::vector<Socket> before_, connected_;
};

TEST(ConnectionSockets, TheConnectionToAServersFileIsFoundAndItsEndSeen) {
  {
    Connection c;
    ASSERT_EQ(c.connected().size(), 1u);
    EXPECT_EQ(c.connected()[0].fd, c.client());
    EXPECT_FALSE(all_ended(c.connected())) << "a live connection";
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
    ASSERT_EQ(c.connected().size(), 1u) << k.name;
    k.end(c);
    EXPECT_TRUE(all_ended(c.connected())) << k.name;
  }
  EXPECT_FALSE(all_ended({})) << "no socket known: nothing to tell";
}

// Two connections made at once (two clients opening together) both count: the set has ended
// only when both have.
TEST(ConnectionSockets, ASetEndsWhenEverySocketHas) {
  Connection first;
  Connection second;
  std::vector<Socket> both = first.connected();
  both.insert(both.end(), second.connected().begin(), second.connected().end());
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
