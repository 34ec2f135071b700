#include "framework/utils/url_opener.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <thread>

#include "framework/utils/spawn_signals.h"
#include "framework/utils/thread_name.h"

extern char** environ;

namespace varne {
namespace {

// Waits for the child so it leaves no zombie. The thread touches nothing but the child's number,
// so it may still be waiting when the process exits.
void reap(pid_t pid) {
  try {
    std::thread([pid] {
      set_thread_name("varne-url-reap");
      int status = 0;
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  } catch (const std::system_error&) {
    // No thread: the child stays a zombie until the process ends; the page opened all the same.
  }
}

}  // namespace

void XdgUrlOpener::open(std::string_view url) {
  std::string program = "xdg-open";
  std::string address(url);
  char* argv[] = {program.data(), address.data(), nullptr};

  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return;
  // The browser's chatter is not ours to show.
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  const SpawnSignals signals;
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, program.c_str(), &actions, signals.get(), argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned == 0) reap(pid);
}

}  // namespace varne
