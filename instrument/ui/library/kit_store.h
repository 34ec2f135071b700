#pragma once

// The kit folder list and the MIDI bank number of every kit source, kept in "kit-folders.json"
// in the support folder. Every operation reads the file anew, so a change made by hand is taken
// up at the next one.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "framework/utils/replace_file.h"

namespace dobrix::kits {

inline constexpr std::string_view kBasicsKey = "basics";
inline constexpr std::string_view kDemoKey = "demo";
// Bank numbers the system hands out; a file may hold up to 255, which is kept but never used
// as a bank index.
inline constexpr int kBanks = 128;

struct Store {
  std::vector<std::filesystem::path> folders;  // in the user's order
  // Source key to bank number, in bytewise key order.
  std::map<std::string, uint8_t> banks;

  bool operator==(const Store&) const = default;
};

// The source key of a user folder: its path as text, invalid UTF-8 replaced by U+FFFD.
std::string source_key(const std::filesystem::path& folder);

// The store as read and reconciled; a missing or broken file becomes the empty store, and a
// reconciled store that changed is written back at once. A broken file is first kept as
// "kit-folders.json.unreadable" (see read_settings_file), so the user's list is never lost. A
// file that cannot be opened or read stays as it is and gives the store last read in this run
// (empty if none); nothing is written until it reads again.
Store load_store();

// Gives every source a unique number: sources keep theirs in the order basics, demo, folders;
// those without one (or whose number an earlier source holds) get the lowest free number below
// 128, or none when all are taken; keys of no source are dropped. True when the map changed.
bool reconcile(Store& store);

// The pretty text of the file; nothing when a folder path is not valid UTF-8.
std::optional<std::string> store_text(const Store& store);

// Writes the store to support folder/"kit-folders.json"; a failure is printed.
void save(const Store& store);
varne::WriteResult write_at(const std::filesystem::path& path, const Store& store);

// Adds a folder (canonicalised when possible) and returns its index; an already listed folder
// returns its index and changes nothing. While the file cannot be read nothing is added, and
// the answer is the folder count.
std::size_t add(const std::filesystem::path& folder);
// Removes the folder at that index; other sources keep their numbers.
void remove(std::size_t index);
// Gives the folder at that index bank n (0..127); a source that held n moves to the lowest free
// number.
void commit_bank(std::size_t index, uint8_t n);

}  // namespace dobrix::kits
