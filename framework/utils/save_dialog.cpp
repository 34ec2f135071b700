#include "framework/utils/save_dialog.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>
#include <system_error>

extern char** environ;

namespace varne {

std::vector<std::string> zenity_save_arguments(const SaveRequest& request) {
  const std::filesystem::path proposed = request.start_folder
                                             ? *request.start_folder / request.proposed_name
                                             : std::filesystem::path(request.proposed_name);
  return {
      "--file-selection",
      "--save",
      "--confirm-overwrite",
      "--title=" + request.title,
      "--filename=" + proposed.string(),
      "--file-filter=" + request.filter_name + " | *." + request.extension,
  };
}

namespace {

// One run of the program: the path it printed, or none.
std::optional<std::filesystem::path> run_zenity(const SaveRequest& request) {
  std::vector<std::string> args = zenity_save_arguments(request);
  args.insert(args.begin(), "zenity");
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);

  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  // The toolkit's warnings are not ours to show.
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, "zenity", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  if (spawned != 0) {
    close(out[0]);
    return std::nullopt;
  }

  std::string printed;
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(out[0], buffer, sizeof buffer);
    if (n > 0) {
      printed.append(buffer, std::size_t(n));
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  close(out[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return std::nullopt;
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  if (!printed.empty() && printed.back() == '\n') printed.pop_back();
  if (printed.empty()) return std::nullopt;
  return std::filesystem::path(printed);
}

// The path with ".<extension>" added, unless its file name already ends in it.
std::filesystem::path with_extension(std::filesystem::path path, std::string_view extension) {
  const std::string name = path.filename().string();
  const std::size_t dot = name.size() - std::min(name.size(), extension.size() + 1);
  if (name.ends_with(extension) && name.size() > extension.size() && name[dot] == '.') return path;
  path += ".";
  path += std::string(extension);
  return path;
}

}  // namespace

std::optional<std::filesystem::path> ZenitySaveDialog::ask_save(const SaveRequest& request) {
  SaveRequest asked = request;
  for (;;) {
    const std::optional<std::filesystem::path> chosen = run_zenity(asked);
    if (!chosen) return std::nullopt;
    const std::filesystem::path path = with_extension(*chosen, request.extension);
    std::error_code ec;
    if (path == *chosen || !std::filesystem::exists(path, ec)) return path;
    // The program confirmed overwriting the name as typed, not the file it names: ask again with
    // the whole name, so that replacing that file is confirmed too.
    asked.start_folder = path.parent_path();
    asked.proposed_name = path.filename().string();
  }
}

}  // namespace varne
