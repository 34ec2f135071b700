/*
 * Reads, repairs and writes the list of kit folders and their bank numbers. `read_store` is the
 * way in for each operation: it parses the file, falls back on the last good read if the file
 * can't be read, and reconciles the numbers. `add`, `remove` and `commit_bank` change that fresh
 * copy, save it and then force a new catalog build, in that order. They change nothing unless the
 * read left the file writable. `g_last_read` is the state shared between calls.
 */
#include "instrument/ui/library/kit_store.h"

#include <bitset>
#include <cstdio>
#include <map>
#include <optional>

#include "instrument/core/json_map.h"
#include "instrument/core/json_pretty.h"
#include "instrument/core/json_read.h"
#include "instrument/core/last_settings_read.h"
#include "instrument/core/lossy_utf8.h"
#include "instrument/core/settings_file.h"
#include "instrument/core/support_dir.h"
#include "instrument/core/write_report.h"
#include "instrument/ui/library/kit_cache.h"

namespace dobrix::kits {

namespace {

constexpr std::string_view kFileName = "kit-folders.json";

bool read_folders(JsonNode v, std::vector<std::filesystem::path>& out) {
  if (v.type() != JsonType::Array) return false;
  // Collected aside and moved to `out` at the end, so one item that isn't a string refuses the
  // whole list and leaves `out` as it was.
  std::vector<std::filesystem::path> folders;
  for (JsonNode item : v.items()) {
    std::string text;
    if (!read_string(item, text)) return false;
    folders.emplace_back(std::move(text));
  }
  out = std::move(folders);
  return true;
}

// Duplicate keys are already refused by the reader.
bool read_banks(JsonNode v, std::map<std::string, uint8_t>& out) {
  if (v.type() != JsonType::Object) return false;
  std::map<std::string, uint8_t> banks;
  for (JsonNodeMember m : v.members()) {
    uint8_t n = 0;
    if (!read_u8(m.value, n)) return false;
    banks[std::string(m.key)] = n;
  }
  out = std::move(banks);
  return true;
}

std::optional<Store> parse_store(std::string_view text) {
  std::optional<JsonDoc> doc = read_json_doc(text);
  if (!doc) return std::nullopt;
  Store store;
  const bool ok =
      read_record(doc->root(),
                  {defaulted("folders", [&](JsonNode v) { return read_folders(v, store.folders); }),
                   defaulted("banks", [&](JsonNode v) { return read_banks(v, store.banks); })});
  if (!ok) return std::nullopt;
  return store;
}

std::optional<std::filesystem::path> store_path() {
  std::optional<std::filesystem::path> dir = support_dir();
  if (!dir) return std::nullopt;
  return *dir / kFileName;
}

// Read from the editor's thread and the plug-in's start-up thread.
LastSettingsRead<Store> g_last_read;

// The store, and whether the file may be written: only after a read that worked or found no
// file, so that a passing read error never costs the user's list.
struct Loaded {
  Store store;
  bool writable = false;
};

Loaded read_store() {
  std::optional<std::filesystem::path> file = store_path();
  Loaded loaded;
  Store& store = loaded.store;
  // Stays so when there is no support folder; `writable` is then false, as there is no file to
  // write.
  SettingsRead read = SettingsRead::Missing;
  if (file) {
    read = read_settings_file(
        *file,
        [&](std::string_view text) {
          std::optional<Store> parsed = parse_store(text);
          if (parsed) store = std::move(*parsed);
          return parsed.has_value();
        },
        [&](const std::string& reason) {
          std::fprintf(stderr, "dobrix: could not read %s (%s); left it as it is\n", file->c_str(),
                       reason.c_str());
        });
  }
  // Comes before `reconcile`, so that a store taken from the last good read is numbered like one
  // just parsed.
  if (file) g_last_read.stand_in(*file, read, store);
  loaded.writable = file && may_write_after(read);
  if (reconcile(store) && loaded.writable) (void)write_at(*file, store);
  // Kept after `reconcile`, so that a later failed read gives back a store with its numbers
  // settled.
  if (file) g_last_read.keep(*file, read, store);
  return loaded;
}

}  // namespace

std::string source_key(const std::filesystem::path& folder) { return lossy_utf8(folder.native()); }

Store load_store() { return read_store().store; }

// Two passes: the first lets sources keep their numbers, the second fills the gaps, so a new
// source can't take a number a later one already holds. With basics 0, demo 0, /a 5 and a new /b,
// basics keeps 0 and /a keeps 5; then demo gets 1 and /b gets 2.
bool reconcile(Store& store) {
  std::vector<std::string> keys = {std::string(kBasicsKey), std::string(kDemoKey)};
  for (const std::filesystem::path& folder : store.folders) keys.push_back(source_key(folder));

  std::map<std::string, uint8_t> fresh;
  // Sized for every uint8_t value, since a file may hold numbers above the 128 handed out.
  std::bitset<256> used;
  for (const std::string& key : keys) {
    auto old = store.banks.find(key);
    if (old == store.banks.end() || used[old->second] || fresh.contains(key)) continue;
    fresh[key] = old->second;
    used[old->second] = true;
  }
  // A key that appears twice (two folders with the same lossy text) takes one number.
  for (const std::string& key : keys) {
    if (fresh.contains(key)) continue;
    // When no number is free the loop ends without an entry, and the source stays out of the map.
    for (int n = 0; n < kBanks; ++n) {
      if (used[std::size_t(n)]) continue;
      fresh[key] = uint8_t(n);
      used[std::size_t(n)] = true;
      break;
    }
  }
  const bool changed = fresh != store.banks;
  store.banks = std::move(fresh);
  return changed;
}

namespace {

JsonValue store_document(const Store& store) {
  JsonValue doc = JsonValue::object();
  JsonValue& folders = doc.add("folders", JsonValue::array());
  for (const std::filesystem::path& folder : store.folders) {
    folders.push(JsonValue::from_string(folder.native()));
  }
  JsonValue& banks = doc.add("banks", JsonValue::object());
  for (const auto& [key, n] : store.banks) banks.add(key, JsonValue::from_uint(n));
  return doc;
}

}  // namespace

std::optional<std::string> store_text(const Store& store) {
  return pretty_json(store_document(store));
}

varne::WriteResult write_at(const std::filesystem::path& path, const Store& store) {
  return write_settings_file(path, store_document(store));
}

void save(const Store& store) {
  std::optional<std::filesystem::path> file = store_path();
  if (!file) return;
  report_write(write_at(*file, store), "kit folders");
}

std::size_t add(const std::filesystem::path& folder) {
  Loaded loaded = read_store();
  Store& store = loaded.store;
  // Resolving links and relative parts lets one folder reached by two routes compare equal. A path
  // that can't be resolved is used as given.
  std::error_code ec;
  std::filesystem::path path = std::filesystem::canonical(folder, ec);
  if (ec) path = folder;
  // Looked up before the writable test, so a listed folder gives its index even while the file
  // can't be written.
  for (std::size_t i = 0; i < store.folders.size(); ++i) {
    if (store.folders[i] == path) return i;
  }
  if (!loaded.writable) return store.folders.size();
  store.folders.push_back(path);
  // Gives the new folder its bank number before the store is saved.
  reconcile(store);
  save(store);
  (void)cache(true);
  return store.folders.size() - 1;
}

void remove(std::size_t index) {
  Loaded loaded = read_store();
  Store& store = loaded.store;
  if (index >= store.folders.size() || !loaded.writable) return;
  // Has to come before the folder is erased, as the index would then name the next one.
  store.banks.erase(source_key(store.folders[index]));
  store.folders.erase(store.folders.begin() + std::ptrdiff_t(index));
  reconcile(store);
  save(store);
  (void)cache(true);
}

// Works like a swap when the folder's old number is the lowest free one. With basics 0, demo 1 and
// /a 2, giving /a bank 1 makes demo the holder; /a takes 1, only 0 and 1 are then held, and demo
// moves to 2.
void commit_bank(std::size_t index, uint8_t n) {
  Loaded loaded = read_store();
  Store& store = loaded.store;
  if (index >= store.folders.size() || !loaded.writable) return;
  const std::string key = source_key(store.folders[index]);
  std::optional<std::string> holder;
  for (const auto& [k, v] : store.banks) {
    if (k != key && v == n) {
      holder = k;
      break;
    }
  }
  // Overwriting the entry first frees the folder's old number for the holder.
  store.banks[key] = n;
  if (holder) {
    store.banks.erase(*holder);
    std::bitset<256> held;
    for (const auto& [k, v] : store.banks) held[v] = true;
    // With all 128 numbers held, the former holder is left without one.
    for (int free = 0; free < kBanks; ++free) {
      if (!held[std::size_t(free)]) {
        store.banks[*holder] = uint8_t(free);
        break;
      }
    }
  }
  save(store);
  (void)cache(true);
}

}  // namespace dobrix::kits
