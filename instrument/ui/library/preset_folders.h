#pragma once

// The user's preset folders, kept in "preset-folders.json" in the support folder. Every
// operation reads the file anew; nothing is cached here (the preset menu caches its tree).

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dobrix::folders {

// The file's content: the folder paths in the user's order.
struct Store {
  std::vector<std::filesystem::path> folders;

  // The object {"folders": [...]} (other keys ignored, a missing list is empty), or the array
  // holding the list as its one element. Nothing on bad JSON, a repeated key, a wrong type or
  // trailing text; `error` then says what went wrong.
  static std::optional<Store> decode(std::string_view text, std::string* error = nullptr);

  bool operator==(const Store&) const = default;
};

// The stored list: empty when there is no file, no support folder or nothing but white space
// (silently), and on any other problem, when an unreadable file is kept aside as
// "preset-folders.json.unreadable" (see read_settings_file) so the user's list is never lost.
// While such a file cannot be kept aside, adding and removing write nothing over it. A file that
// cannot be opened or read stays as it is and gives the list last read in this run (empty if
// none), with one line on stderr for each state of the file; nothing is written meanwhile.
std::vector<std::filesystem::path> paths();
// Writes the list; a failure is printed and leaves the old file whole.
void save(const std::vector<std::filesystem::path>& list);
// Adds a folder (canonicalised when possible) and answers its index in the list as read back;
// a folder already listed answers its index and writes nothing.
std::optional<std::size_t> add(const std::filesystem::path& folder);
// Removes the folder at that index; an index past the list does nothing.
void remove(std::size_t index);

// The scan label of a sound file: a ".json" that is no kit file ("-dbk.json") and reads as a
// sound; its stem without a trailing "-dbz", trimmed, or "sound" when that leaves nothing.
std::optional<std::string> load_label(const std::filesystem::path& path);

}  // namespace dobrix::folders
