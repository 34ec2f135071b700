/*
 * Turns a save request into a run of the zenity program, and the path it prints into one that
 * carries the wanted extension. A request is made into arguments, the child's output is read back
 * as a path, and the extension is added where it is missing. When that addition lands on an
 * existing file, the loop shows the dialog again with the full name. Nothing is kept between
 * calls, and cancelling any showing ends the whole question.
 */
#include "framework/utils/save_dialog.h"

#include <string_view>
#include <system_error>

#include "framework/utils/program_output.h"
#include "framework/utils/unicode_text.h"

namespace varne {

std::vector<std::string> zenity_save_arguments(const SaveRequest& request) {
  // Path joining drops the folder when the proposed name is absolute, so the name alone then
  // decides where the dialog opens.
  const std::filesystem::path proposed = request.start_folder
                                             ? *request.start_folder / request.proposed_name
                                             : std::filesystem::path(request.proposed_name);
  std::string filter = "--file-filter=" + request.filter_name + " | ";
  filter += zenity_extension_glob(request.extension, request.any_case);
  return {
      "--file-selection",
      "--save",
      "--confirm-overwrite",
      "--title=" + request.title,
      "--filename=" + proposed.string(),
      filter,
  };
}

std::string zenity_extension_glob(std::string_view extension, bool any_case) {
  std::string glob = "*.";
  for (const char c : extension) {
    // Only ASCII letters have two cases here; other bytes go in as they are, so "mp3" in any case
    // gives "*.[mM][pP]3".
    const char lower = c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
    const char upper = c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
    if (any_case && lower != upper) {
      glob += '[';
      glob += lower;
      glob += upper;
      glob += ']';
    } else {
      glob += c;
    }
  }
  return glob;
}

namespace {

// One run of the program: the path it printed, or none.
std::optional<std::filesystem::path> run_zenity(const SaveRequest& request) {
  std::vector<std::string> args = zenity_save_arguments(request);
  args.insert(args.begin(), "zenity");
  ProgramOutput run = capture_program(args);
  if (run.spawn_error || run.exit_status != 0) return std::nullopt;
  std::string& printed = run.out;
  // Just one newline comes off, so a file name that itself ends in a newline keeps it.
  if (!printed.empty() && printed.back() == '\n') printed.pop_back();
  if (printed.empty()) return std::nullopt;
  return std::filesystem::path(printed);
}

// The path with ".<extension>" added, unless its file name already ends in it.
std::filesystem::path with_extension(std::filesystem::path path, std::string_view extension,
                                     bool any_case) {
  const std::string name = path.filename().string();
  std::string ending(1, '.');
  ending += extension;
  // With "json", "kit" becomes "kit.json". "KIT.JSON" stays as typed under `any_case`, but
  // otherwise becomes "KIT.JSON.json".
  if (any_case ? ascii_lower(name).ends_with(ascii_lower(ending)) : name.ends_with(ending)) {
    return path;
  }
  path += ending;
  return path;
}

}  // namespace

std::optional<std::filesystem::path> ask_save_with_extension(
    const SaveRequest& request,
    FnRef<std::optional<std::filesystem::path>(const SaveRequest&)> show) {
  SaveRequest asked = request;
  for (;;) {
    const std::optional<std::filesystem::path> chosen = show(asked);
    if (!chosen) return std::nullopt;
    const std::filesystem::path path = with_extension(*chosen, request.extension, request.any_case);
    std::error_code ec;
    // An unchanged path was confirmed by the dialog itself, which is how a second showing normally
    // ends the loop. An error from `exists` reads as absent, so the path is returned without
    // asking again.
    if (path == *chosen || !std::filesystem::exists(path, ec)) return path;
    // The program confirmed overwriting the name as typed, not the file it names: ask again with
    // the whole name, so that replacing that file is confirmed too.
    asked.start_folder = path.parent_path();
    asked.proposed_name = path.filename().string();
  }
}

std::optional<std::filesystem::path> ZenitySaveDialog::ask_save(const SaveRequest& request) {
  return ask_save_with_extension(request,
                                 [](const SaveRequest& asked) { return run_zenity(asked); });
}

}  // namespace varne
