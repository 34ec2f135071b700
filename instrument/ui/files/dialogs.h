#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace dobrix::files {

// What a file dialog shows. Open dialogs use the filter and may start in a folder; save dialogs
// use the filter and propose a name; folder dialogs show only the title.
struct DialogAsk {
  std::string title;
  std::string filter_name;
  std::vector<std::string> extensions;  // without the dot
  std::optional<std::filesystem::path> start_folder;
  std::string default_name;
  bool operator==(const DialogAsk&) const = default;
};

// The file dialogs of the editor's file work. They block until the user answers, so only the
// file worker threads call them. None: the user cancelled (or no dialog could be shown).
class Dialogs {
 public:
  virtual ~Dialogs() = default;
  virtual std::optional<std::filesystem::path> open(const DialogAsk& ask) = 0;
  virtual std::optional<std::filesystem::path> save(const DialogAsk& ask) = 0;
  virtual std::optional<std::filesystem::path> folder(const DialogAsk& ask) = 0;
};

// The dialogs through the `zenity` program found on PATH, started with an argument vector,
// never through a shell. Exit 0 gives the printed path; exit 1 is a cancel; any other end, or a
// program that cannot start, is a cancel too, with one line on standard error. Filters match
// their extensions in any case; a saved name typed without the extension gets it added.
class ZenityDialogs : public Dialogs {
 public:
  std::optional<std::filesystem::path> open(const DialogAsk& ask) override;
  std::optional<std::filesystem::path> save(const DialogAsk& ask) override;
  std::optional<std::filesystem::path> folder(const DialogAsk& ask) override;
};

// The arguments after the program name.
std::vector<std::string> zenity_open_arguments(const DialogAsk& ask);
std::vector<std::string> zenity_save_dialog_arguments(const DialogAsk& ask);
std::vector<std::string> zenity_folder_arguments(const DialogAsk& ask);

// The dialogs that requests made from now on use (zenity unless replaced). Each request takes its
// own handle, so replacing them never pulls them from under a worker. Main thread only.
std::shared_ptr<Dialogs> dialogs();
void set_dialogs(std::shared_ptr<Dialogs> dialogs);

}  // namespace dobrix::files
