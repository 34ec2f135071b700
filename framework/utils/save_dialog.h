#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/utils/function_ref.h"

namespace varne {

// What a save dialog shows: its title, one file-type filter (its name and an extension without
// the dot), the proposed file name and the folder it opens in (none: the dialog's own choice).
// `any_case`: the extension counts in any mix of upper and lower case, for files whose readers
// accept it so (the filter then shows them all, and a typed "KIT.JSON" keeps its name).
struct SaveRequest {
  std::string title;
  std::string filter_name;
  std::string extension;
  std::string proposed_name;
  std::optional<std::filesystem::path> start_folder;
  bool any_case = false;

  bool operator==(const SaveRequest&) const = default;
};

// A modal save dialog: the chosen path, or none when the user cancelled.
class SaveDialog {
 public:
  virtual ~SaveDialog() = default;
  virtual std::optional<std::filesystem::path> ask_save(const SaveRequest& request) = 0;
};

// The dialog through the `zenity` program found on PATH. It is started with an argument vector,
// never through a shell, so no text of the request is ever interpreted. Exit status 0 gives the
// path it printed; any other end, or a program that cannot start, counts as cancelled. The answer
// is completed by `ask_save_with_extension`.
class ZenitySaveDialog : public SaveDialog {
 public:
  std::optional<std::filesystem::path> ask_save(const SaveRequest& request) override;
};

// The arguments after the program name.
std::vector<std::string> zenity_save_arguments(const SaveRequest& request);

// The program's file-filter pattern of an extension: "*.json", or "*.[jJ][sS][oO][nN]" in any
// case, since its patterns match case as written.
std::string zenity_extension_glob(std::string_view extension, bool any_case);

// Runs a save dialog (`show`: one showing, none when cancelled) until its answer can be written.
// Unlike a native save panel the program keeps a typed name without the filter's extension, so
// the answer gets it added; when a file of that fuller name exists, the dialog is shown again
// with it, so that the overwrite is confirmed.
std::optional<std::filesystem::path> ask_save_with_extension(
    const SaveRequest& request,
    FnRef<std::optional<std::filesystem::path>(const SaveRequest&)> show);

}  // namespace varne
