/*
 * Keeps the list of preset folders in a JSON settings file and turns sound files into menu labels.
 * A change is a full cycle: read_list decodes the file and decides whether it may be overwritten,
 * the list is edited in memory, and save writes it whole. The state that outlives a call is
 * g_last_read, which carries an earlier list over to a read that fails. Labelling is separate and
 * looks only at the file it is given.
 */
#include "instrument/ui/library/preset_folders.h"

#include <algorithm>
#include <cstdio>
#include <system_error>

#include "framework/utils/regular_file.h"
#include "framework/utils/unicode_text.h"
#include "instrument/core/json_map.h"
#include "instrument/core/json_read.h"
#include "instrument/core/last_settings_read.h"
#include "instrument/core/patch.h"
#include "instrument/core/settings_file.h"
#include "instrument/core/support_dir.h"
#include "instrument/core/write_report.h"

namespace dobrix::folders {

namespace {

constexpr std::string_view kPresetFoldersFile = "preset-folders.json";
// Sound files name their samples, but old ones may hold sample frames as JSON numbers.
constexpr std::size_t kSoundFileLimit = varne::kDocumentFileLimit;

std::optional<std::filesystem::path> preset_folders_path() {
  std::optional<std::filesystem::path> dir = support_dir();
  if (!dir) return std::nullopt;
  return *dir / kPresetFoldersFile;
}

// Collects into a local list, so one item that is not a string rejects the whole array and leaves
// `out` as it was.
bool read_paths(JsonNode v, std::vector<std::filesystem::path>& out) {
  if (v.type() != JsonType::Array) return false;
  std::vector<std::filesystem::path> list;
  for (JsonNode item : v.items()) {
    std::string text;
    if (!read_string(item, text)) return false;
    list.emplace_back(std::move(text));
  }
  out = std::move(list);
  return true;
}

bool only_white_space(std::string_view text) { return varne::trim_white_space(text).empty(); }

}  // namespace

std::optional<Store> Store::decode(std::string_view text, std::string* error) {
  std::optional<JsonDoc> doc = read_json_doc(text, error);
  if (!doc) return std::nullopt;
  Store store;
  const bool ok =
      read_record(doc->root(),
                  {defaulted("folders", [&](JsonNode v) { return read_paths(v, store.folders); })});
  if (!ok) {
    if (error) *error = "invalid type: expected a list of folder paths in struct Store";
    return std::nullopt;
  }
  return store;
}

namespace {

// The stored list, and whether the file may be written: only after a read that worked or found
// no file (or moved a bad one aside), as writing would otherwise lose the user's list.
struct Listed {
  std::vector<std::filesystem::path> folders;
  bool writable = true;
};

LastSettingsRead<std::vector<std::filesystem::path>> g_last_read;

Listed read_list() {
  std::optional<std::filesystem::path> file = preset_folders_path();
  // Without a support folder the list is empty yet still marked writable; save then finds no path
  // either and returns.
  if (!file) return {};
  Listed listed;
  const SettingsRead read = read_settings_file(
      *file,
      [&](std::string_view text) {
        // Counts as a good read of an empty list, so a blank file is not treated as an unreadable
        // one.
        if (only_white_space(text)) return true;
        std::optional<Store> store = Store::decode(text, nullptr);
        if (store) listed.folders = std::move(store->folders);
        return store.has_value();
      },
      [](const std::string& reason) {
        std::fprintf(stderr, "dobrix: could not read preset folders: %s\n", reason.c_str());
      });
  // Decided from the read alone, before an earlier list may stand in: having folders to show does
  // not mean the file may be overwritten.
  listed.writable = may_write_after(read);
  g_last_read.keep(*file, read, listed.folders);
  g_last_read.stand_in(*file, read, listed.folders);
  return listed;
}

}  // namespace

std::vector<std::filesystem::path> paths() { return read_list().folders; }

void save(const std::vector<std::filesystem::path>& list) {
  std::optional<std::filesystem::path> file = preset_folders_path();
  if (!file) return;
  JsonValue doc = JsonValue::object();
  JsonValue& folders = doc.add("folders", JsonValue::array());
  for (const std::filesystem::path& folder : list) {
    folders.push(JsonValue::from_string(folder.native()));
  }
  report_write(write_settings_file(*file, doc), "preset folders");
}

std::optional<std::size_t> add(const std::filesystem::path& folder) {
  std::error_code ec;
  // Resolving first lets two spellings of one folder, such as "/a/../b" and "/b", meet as one
  // entry. It fails for a path that does not exist, which is then listed as given.
  std::filesystem::path path = std::filesystem::canonical(folder, ec);
  if (ec) path = folder;
  Listed stored = read_list();
  std::vector<std::filesystem::path>& list = stored.folders;
  auto listed = std::find(list.begin(), list.end(), path);
  // Answered before `writable` is looked at, so a listed folder still gets its index while writing
  // is held back.
  if (listed != list.end()) return std::size_t(listed - list.begin());
  if (!stored.writable) return std::nullopt;
  list.push_back(path);
  save(list);
  // save returns nothing, so a failed write shows only here: the new path is missing from what is
  // read back and the caller gets no index. With two folders stored, a third one answers 2.
  const std::vector<std::filesystem::path> back = paths();
  auto found = std::find(back.begin(), back.end(), path);
  if (found == back.end()) return std::nullopt;
  return std::size_t(found - back.begin());
}

void remove(std::size_t index) {
  Listed stored = read_list();
  std::vector<std::filesystem::path>& list = stored.folders;
  // An index equal to the size would erase at end(), which is undefined, so the range is checked
  // first.
  if (index >= list.size() || !stored.writable) return;
  list.erase(list.begin() + std::ptrdiff_t(index));
  save(list);
}

std::optional<std::string> load_label(const std::filesystem::path& path) {
  const std::string name = path.filename().native();
  if (name.empty() || !varne::is_valid_utf8(name)) return std::nullopt;
  // The lower-case copy serves the suffix tests, so "Kick-DBK.JSON" is left out too, while the
  // label keeps the case of the name.
  const std::string lower = varne::ascii_lower(name);
  if (!lower.ends_with(".json") || lower.ends_with("-dbk.json")) return std::nullopt;
  // Outside input names the file: a FIFO or device called "x.json" is refused, never waited on.
  std::optional<std::vector<uint8_t>> bytes = varne::read_regular_file(path, kSoundFileLimit);
  if (!bytes) return std::nullopt;
  const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  if (!Sound::from_json(text)) return std::nullopt;
  const std::string stem_text = path.stem().native();
  if (!varne::is_valid_utf8(stem_text)) return std::nullopt;
  std::string_view stem = stem_text;
  // "Bass-dbz.json" gives "Bass", and "-dbz.json" leaves nothing and so gives "sound". Case
  // matters here: "Bass-DBZ.json" keeps its ending.
  if (stem.size() >= 4 && stem.ends_with("-dbz")) stem.remove_suffix(4);
  std::string label(varne::trim_white_space(stem));
  return label.empty() ? "sound" : label;
}

}  // namespace dobrix::folders
