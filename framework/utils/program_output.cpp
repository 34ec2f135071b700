/*
 * Starts a program with its standard output on a pipe, gathers the bytes until end of file, then
 * waits for the exit code.
 */
#include "framework/utils/program_output.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "framework/utils/spawn_signals.h"

extern char** environ;

namespace varne {

ProgramOutput capture_program(const std::vector<std::string>& argv) {
  ProgramOutput result;
  if (argv.empty()) {
    result.spawn_error = "no program";
    return result;
  }
  // posix_spawnp wants pointers to non-const characters, so they point into this copy, which must
  // stay unchanged until the spawn.
  std::vector<std::string> args = argv;
  std::vector<char*> pointers;
  for (std::string& arg : args) pointers.push_back(arg.data());
  pointers.push_back(nullptr);

  int out[2];
  // Close-on-exec keeps both pipe ends out of the new program; the dup2 below gives it the write
  // end as standard output.
  if (pipe2(out, O_CLOEXEC) != 0) {
    result.spawn_error = std::strerror(errno);
    return result;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  const SpawnSignals signals;
  pid_t pid = 0;
  const int spawned =
      posix_spawnp(&pid, args[0].c_str(), &actions, signals.get(), pointers.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // While this copy of the write end stays open, the read loop would never see end of file.
  close(out[1]);
  if (spawned != 0) {
    close(out[0]);
    // posix_spawnp returns its error number instead of setting errno.
    result.spawn_error = std::strerror(spawned);
    return result;
  }

  char buffer[4096];
  for (;;) {
    const ssize_t n = read(out[0], buffer, sizeof buffer);
    if (n > 0) {
      result.out.append(buffer, std::size_t(n));
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  close(out[0]);
  int status = 0;
  // Waiting comes after reading, as a child blocked on a full pipe would never exit.
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return result;
  }
  if (WIFEXITED(status)) result.exit_status = WEXITSTATUS(status);
  return result;
}

}  // namespace varne
