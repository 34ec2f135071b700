#pragma once

// A child process for the program's tests: started from an argument vector (no shell) with
// SIGINT at its default action, whatever the test runner ignores, and with its standard streams
// on pipes. Every wait is bounded; a child still running when the handle goes is killed by pid.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace dobrix::testing {

// The test's own environment with the given variables replaced (an empty value removes one) and
// every VARNE_STANDALONE_ variable removed, so that the runner's settings do not leak in.
inline std::vector<std::string> child_environment(
    const std::map<std::string, std::string>& changes) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    if (name.starts_with("VARNE_STANDALONE_") || changes.count(name)) continue;
    env.push_back(entry);
  }
  for (const auto& [name, value] : changes) {
    if (!value.empty()) env.push_back(name + "=" + value);
  }
  return env;
}

// The environment of the program's test build (DOBRIX_E2E) over a scratch home, which holds its
// settings too (never the account's own), with further variables changed as above.
inline std::vector<std::string> e2e_environment(const std::filesystem::path& home,
                                                std::map<std::string, std::string> changes = {}) {
  changes["HOME"] = home.string();
  changes["DOBRIX_E2E_HOME"] = home.string();
  return child_environment(changes);
}

// How often `text` shows in `all`.
inline std::size_t occurrences(std::string_view all, std::string_view text) {
  std::size_t count = 0;
  for (std::size_t at = all.find(text); at != std::string_view::npos; at = all.find(text, at + 1)) {
    ++count;
  }
  return count;
}

class Spawned {
 public:
  using Clock = std::chrono::steady_clock;

  static std::unique_ptr<Spawned> start(const std::vector<std::string>& argv,
                                        const std::vector<std::string>& env) {
    int in[2], out[2], err[2];
    if (pipe2(in, O_CLOEXEC) != 0) return nullptr;
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) return nullptr;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    std::vector<char*> args, vars;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const std::string& v : env) vars.push_back(const_cast<char*>(v.c_str()));
    vars.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, args[0], &actions, &attributes, args.data(), vars.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    close(in[0]);
    close(out[1]);
    close(err[1]);
    if (spawned != 0) {
      close(in[1]);
      close(out[0]);
      close(err[0]);
      return nullptr;
    }
    fcntl(out[0], F_SETFL, O_NONBLOCK);
    fcntl(err[0], F_SETFL, O_NONBLOCK);
    return std::unique_ptr<Spawned>(new Spawned(pid, in[1], out[0], err[0]));
  }

  ~Spawned() {
    if (running()) kill_now();
    close_input();
    close(out_fd_);
    close(err_fd_);
  }

  pid_t pid() const { return pid_; }
  const std::string& out() const { return out_; }
  const std::string& err() const { return err_; }

  bool write_line(std::string_view line) {
    std::string text(line);
    text += '\n';
    return in_fd_ >= 0 && ::write(in_fd_, text.data(), text.size()) == ssize_t(text.size());
  }
  void close_input() {
    if (in_fd_ >= 0) close(in_fd_);
    in_fd_ = -1;
  }

  // Waits until the text shows in the given stream (1 stdout, 2 stderr), at least `times` times.
  bool wait_for(int stream, std::string_view text, std::chrono::milliseconds timeout,
                std::size_t times = 1) {
    const std::string& seen = stream == 1 ? out_ : err_;
    const auto end = Clock::now() + timeout;
    while (occurrences(seen, text) < times) {
      if (Clock::now() >= end) return false;
      if (!read_some(end) && !running() && !read_some(Clock::now())) {
        return occurrences(seen, text) >= times;
      }
    }
    return true;
  }

  // Waits for the child to end and reads what it left in its pipes; false on timeout.
  bool wait_exit(std::chrono::milliseconds timeout) {
    const auto end = Clock::now() + timeout;
    while (running()) {
      if (Clock::now() >= end) return false;
      read_some(std::min(end, Clock::now() + std::chrono::milliseconds(20)));
    }
    while (read_some(Clock::now())) {
    }
    return true;
  }

  // Takes in what the child writes for a while.
  void read_for(std::chrono::milliseconds time) {
    const auto end = Clock::now() + time;
    while (Clock::now() < end) read_some(end);
  }

  bool running() {
    if (status_) return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) status_ = status;
    return !status_;
  }
  std::optional<int> status() const { return status_; }

  // How the child ended, for a failure's message: "still running", "exited with status N" or
  // "killed by signal N (name)".
  std::string ending() {
    if (running()) return "still running";
    if (WIFEXITED(*status_)) return "exited with status " + std::to_string(WEXITSTATUS(*status_));
    const int signal = WTERMSIG(*status_);
    const char* name = strsignal(signal);
    return "killed by signal " + std::to_string(signal) + " (" + (name ? name : "?") + ")";
  }

  void interrupt() { kill(pid_, SIGINT); }
  void kill_now() {
    if (status_) return;
    kill(pid_, SIGKILL);
    int status = 0;
    if (waitpid(pid_, &status, 0) == pid_) status_ = status;
  }

 private:
  Spawned(pid_t pid, int in, int out, int err)
      : pid_(pid), in_fd_(in), out_fd_(out), err_fd_(err) {}

  // Reads whatever arrives until `until`; true when something was read.
  bool read_some(Clock::time_point until) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
    pollfd fds[2] = {{out_fd_, POLLIN, 0}, {err_fd_, POLLIN, 0}};
    if (poll(fds, 2, int(std::max<long>(0, std::min<long>(left.count(), 20)))) <= 0) return false;
    bool any = false;
    char buffer[4096];
    for (int i = 0; i < 2; ++i) {
      for (;;) {
        const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
        if (n <= 0) break;
        (i == 0 ? out_ : err_).append(buffer, std::size_t(n));
        any = true;
      }
    }
    return any;
  }

  pid_t pid_;
  int in_fd_;
  int out_fd_;
  int err_fd_;
  std::string out_;
  std::string err_;
  std::optional<int> status_;
};

// Runs a program to its end (at most `limit`) with the given environment changes.
struct Finished {
  std::string out;
  std::string err;
  int status = -1;
};

inline Finished run_program(const std::vector<std::string>& argv,
                            const std::map<std::string, std::string>& env_changes,
                            std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  Finished finished;
  std::unique_ptr<Spawned> child = Spawned::start(argv, child_environment(env_changes));
  if (!child) return finished;
  child->close_input();
  if (child->wait_exit(limit) && child->status()) {
    finished.status = *child->status();
  }
  finished.out = child->out();
  finished.err = child->err();
  return finished;
}

}  // namespace dobrix::testing
