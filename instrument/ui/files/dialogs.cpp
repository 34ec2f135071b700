/*
 * Turns a DialogAsk into an argument list for zenity, runs the program and reads its printed
 * answer back as a path. Open and folder requests make one run each, while saves go through the
 * framework's extension helper, which receives the run as a callback. The handle that requests
 * fetch, and that set_dialogs() replaces, lives in one function-local static.
 */
#include "instrument/ui/files/dialogs.h"

#include <cstdio>
#include <utility>

#include "framework/utils/program_output.h"
#include "framework/utils/save_dialog.h"

namespace dobrix::files {
namespace {

std::string filter_argument(const DialogAsk& ask) {
  // For the name "WAV audio" this begins "--file-filter=WAV audio |"; the loop then adds a space
  // and a glob for each extension.
  std::string filter = "--file-filter=" + ask.filter_name + " |";
  // The readers take these files in any case, so the dialogs show them so too.
  for (const std::string& extension : ask.extensions) {
    filter += ' ';
    filter += varne::zenity_extension_glob(extension, true);
  }
  return filter;
}

std::optional<std::filesystem::path> run_dialog(std::vector<std::string> args) {
  args.insert(args.begin(), "zenity");
  varne::ProgramOutput run = varne::capture_program(args);
  if (!run.spawn_error && run.exit_status == 0) {
    // The newline that ends the printed answer is not part of the path. Only one is removed, so a
    // file name that itself ends in a newline keeps its own.
    if (!run.out.empty() && run.out.back() == '\n') run.out.pop_back();
    // Success with nothing printed counts as a cancel, so callers never receive an empty path.
    if (run.out.empty()) return std::nullopt;
    return std::filesystem::path(run.out);
  }
  if (!run.spawn_error && run.exit_status == 1) return std::nullopt;
  const std::string why =
      run.spawn_error ? *run.spawn_error : "exit status " + std::to_string(run.exit_status);
  std::fprintf(stderr, "dobrix: no file dialog available: %s\n", why.c_str());
  return std::nullopt;
}

// Returned by reference so that dialogs() can copy the handle and set_dialogs() can assign to it.
// Nothing locks that assignment.
std::shared_ptr<Dialogs>& current_dialogs() {
  static std::shared_ptr<Dialogs> dialogs = std::make_shared<ZenityDialogs>();
  return dialogs;
}

}  // namespace

std::vector<std::string> zenity_open_arguments(const DialogAsk& ask) {
  std::vector<std::string> args = {"--file-selection", "--title=" + ask.title, filter_argument(ask)};
  // The trailing slash makes the program open the folder instead of proposing it as a name.
  if (ask.start_folder) args.push_back("--filename=" + (*ask.start_folder / "").string());
  return args;
}

namespace {

varne::SaveRequest save_request(const DialogAsk& ask) {
  varne::SaveRequest request;
  request.title = ask.title;
  request.filter_name = ask.filter_name;
  // Only the first extension counts for a save, and an empty list gives an empty one. The start
  // folder is not carried over.
  request.extension = ask.extensions.empty() ? std::string() : ask.extensions.front();
  request.proposed_name = ask.default_name;
  request.any_case = true;
  return request;
}

}  // namespace

std::vector<std::string> zenity_save_dialog_arguments(const DialogAsk& ask) {
  return varne::zenity_save_arguments(save_request(ask));
}

std::vector<std::string> zenity_folder_arguments(const DialogAsk& ask) {
  return {"--file-selection", "--title=" + ask.title, "--directory"};
}

std::optional<std::filesystem::path> ZenityDialogs::open(const DialogAsk& ask) {
  return run_dialog(zenity_open_arguments(ask));
}

std::optional<std::filesystem::path> ZenityDialogs::save(const DialogAsk& ask) {
  return varne::ask_save_with_extension(save_request(ask), [](const varne::SaveRequest& request) {
    // Built from the request the helper passes in, not from `ask`, so anything the helper changes
    // in it reaches the dialog.
    return run_dialog(varne::zenity_save_arguments(request));
  });
}

std::optional<std::filesystem::path> ZenityDialogs::folder(const DialogAsk& ask) {
  return run_dialog(zenity_folder_arguments(ask));
}

std::shared_ptr<Dialogs> dialogs() { return current_dialogs(); }

void set_dialogs(std::shared_ptr<Dialogs> dialogs) { current_dialogs() = std::move(dialogs); }

}  // namespace dobrix::files
