#include "framework/utils/save_dialog.h"

#include <algorithm>
#include <string_view>
#include <system_error>

#include "framework/utils/program_output.h"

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
  ProgramOutput run = capture_program(args);
  if (run.spawn_error || run.exit_status != 0) return std::nullopt;
  std::string& printed = run.out;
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
