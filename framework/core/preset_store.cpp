/*
 * Lists, finds, loads and saves one plug-in's presets with the files as the only source, so
 * finding and saving work from a fresh listing instead of a cache. Listing can itself write, since
 * a file without a uuid gets one put into it. Loading looks the key up in a listing and then reads
 * the chosen file again; saving looks there for a preset to replace before it picks a path. A root
 * folder that is not set is left out of the listing.
 */
#include "framework/core/preset_store.h"

#include <algorithm>
#include <unordered_set>

#include "framework/core/mint_uuid.h"
#include "framework/core/preset_file.h"
#include "framework/core/preset_paths.h"
#include "framework/core/preset_uri.h"
#include "framework/core/preset_walk.h"
#include "framework/core/safe_filename.h"
#include "framework/utils/replace_file.h"
#include "framework/utils/regular_file.h"

namespace varne {

namespace {

constexpr std::string_view kExtension = ".varnepreset";

// True only for a path strictly below the folder. Whole path components are compared, so
// "/p/packs2/x" is not under "/p/packs", and neither is "/p/packs" itself.
bool is_under(const std::filesystem::path& path, const std::filesystem::path& folder) {
  auto [f, p] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
  return f == folder.end() && p != path.end();
}

// Gives a listed user preset a new uuid and writes it into its file; a failure leaves it
// without one.
void write_back_uuid(PresetRef& ref, std::string_view vendor, std::string_view plugin) {
  std::optional<std::vector<std::uint8_t>> bytes = varne::read_regular_file(ref.path, kDocumentFileLimit);
  if (!bytes) return;
  std::optional<PresetFile> file = parse_preset_file(*bytes);
  if (!file) return;
  // Only the uuid changes; the state bytes go back as they were read. `ref` takes the uuid after
  // the file has been replaced, so a failed write does not list a uuid that the file lacks.
  file->meta.uuid = mint_uuid();
  // A file put in place holds the new uuid even when its folder could not be flushed after.
  const WriteResult written =
      replace_file(ref.path, write_preset_file(file->meta, file->state), FileMode::keep_or(0644));
  if (!written.written()) return;
  ref.uuid = file->meta.uuid;
  ref.uri = preset_uri(vendor, plugin, ref.uuid);
}

// Orders by kind, then category, then name, comparing texts byte by byte. A preset without a
// category comes before those with one.
bool listed_before(const PresetRef& a, const PresetRef& b) {
  if (a.kind != b.kind) return a.kind < b.kind;
  if (a.category != b.category) {
    if (!a.category || !b.category) return !a.category;
    return *a.category < *b.category;
  }
  return a.name < b.name;
}

bool taken(const std::filesystem::path& path) {
  // The status is that of the entry itself, not of a link's target, so a dangling link also counts
  // as taken.
  std::error_code error;
  return std::filesystem::symlink_status(path, error).type() !=
         std::filesystem::file_type::not_found;
}

// "{name}.varnepreset", or "{name} 2.varnepreset", "{name} 3.varnepreset", ... when taken.
std::filesystem::path free_preset_path(const std::filesystem::path& folder,
                                       const std::string& name) {
  std::filesystem::path path = folder / (name + std::string(kExtension));
  for (std::uint64_t n = 2; taken(path); ++n) {
    path = folder / (name + " " + std::to_string(n) + std::string(kExtension));
  }
  return path;
}

}  // namespace

// The arguments are moved away first, so `user_root` is built from the members. This needs
// `vendor` and `plugin` to stay declared before `user_root` in the class.
PresetStore::PresetStore(std::string vendor_name, std::string plugin_name, std::uint64_t hash,
                         std::optional<std::string_view> user_dir_override)
    : vendor(std::move(vendor_name)),
      plugin(std::move(plugin_name)),
      user_root(user_preset_root(vendor, plugin, user_dir_override)),
      id_hash(hash) {}

std::vector<PresetRef> PresetStore::enumerate() const {
  std::vector<PresetRef> user;
  std::vector<PresetRef> packs;
  if (user_root) {
    std::vector<PresetRef> found;
    walk(*user_root, *user_root, WalkContext{PresetKind::User, vendor, plugin, id_hash}, found, 0);
    const std::filesystem::path packs_root = *user_root / "packs";
    for (PresetRef& ref : found) {
      // The walk finds user and pack files alike as kind User; packs are told apart here by their
      // path. The uuid is written back before the entry is moved into either list.
      if (ref.uuid.empty()) write_back_uuid(ref, vendor, plugin);
      if (is_under(ref.path, packs_root)) {
        ref.kind = PresetKind::Pack;
        packs.push_back(std::move(ref));
      } else {
        user.push_back(std::move(ref));
      }
    }
  }
  std::vector<PresetRef> factory;
  if (factory_root) {
    walk(*factory_root, *factory_root, WalkContext{PresetKind::Factory, vendor, plugin, id_hash},
         factory, 0);
  }

  std::vector<PresetRef> all;
  all.reserve(user.size() + packs.size() + factory.size());
  std::unordered_set<std::string> seen;
  // The order of the lists decides which duplicate stays: a user preset wins over a pack or
  // factory preset with the same uuid, although factory presets are listed first after the sort.
  // Entries without a uuid are all kept, as they cannot be told to be duplicates.
  for (auto* list : {&user, &packs, &factory}) {
    for (PresetRef& ref : *list) {
      if (!ref.uuid.empty() && !seen.insert(ref.uuid).second) continue;
      all.push_back(std::move(ref));
    }
  }
  // A stable sort keeps presets of equal kind, category and name in the order of the walk, so the
  // listing does not vary between calls.
  std::stable_sort(all.begin(), all.end(), listed_before);
  return all;
}

std::optional<PresetRef> PresetStore::find(std::string_view key) const {
  std::string uuid(key);
  if (std::optional<PresetUri> uri = parse_preset_uri(key)) {
    // The names in a URI have been through safe_filename, so this store's names must be cleaned
    // the same way before they are compared.
    if (uri->vendor != safe_filename(vendor) || uri->plugin != safe_filename(plugin)) {
      return std::nullopt;
    }
    uuid = std::move(uri->uuid);
  }
  // An empty key would otherwise match the first preset that has no uuid.
  if (key.empty()) return std::nullopt;
  std::vector<PresetRef> list = enumerate();
  for (PresetRef& ref : list) {
    if (ref.uuid == uuid) return std::move(ref);
  }
  // Names are tried only after the whole list has been searched for the uuid, so a preset named
  // like another one's uuid cannot hide it. Of several presets with one name, the first in listing
  // order is taken.
  for (PresetRef& ref : list) {
    if (ref.name == key) return std::move(ref);
  }
  return std::nullopt;
}

std::variant<DeserializedState, PresetError> PresetStore::load(std::string_view key) const {
  std::optional<PresetRef> ref = find(key);
  if (!ref) return PresetError{PresetError::Kind::NotFound, {}};
  std::optional<DeserializedState> state = load_preset_file(ref->path, id_hash);
  if (!state) return PresetError{PresetError::Kind::BadState, {}};
  return std::move(*state);
}

std::variant<SavedPreset, PresetError> PresetStore::save(
    PresetMeta meta, std::span<const std::pair<std::uint32_t, double>> values,
    std::span<const std::uint8_t> custom) const {
  if (!user_root) return PresetError{PresetError::Kind::NoUserDir, {}};
  const std::string safe_name = safe_filename(meta.name);
  if (safe_name.empty()) return PresetError{PresetError::Kind::EmptyName, {}};

  std::optional<std::filesystem::path> path;
  for (const PresetRef& ref : enumerate()) {
    // The listed category may come from the file's folder, so a file without one in its metadata
    // can match too. Pack and factory presets never match, so they are not overwritten.
    if (ref.kind == PresetKind::User && ref.name == meta.name &&
        ref.category.value_or("") == meta.category) {
      meta.uuid = ref.uuid;
      path = ref.path;
      break;
    }
  }
  if (!path) {
    // A new preset keeps a uuid the caller supplied and gets a minted one otherwise.
    if (meta.uuid.empty()) meta.uuid = mint_uuid();
    std::filesystem::path folder = *user_root;
    if (!meta.category.empty()) folder /= safe_filename(meta.category);
    // Two names can make one file name ("A:B" and "A/B"); a new preset must not replace the
    // other one's file.
    path = free_preset_path(folder, safe_name);
  }

  std::vector<std::uint32_t> ids;
  std::vector<double> plain;
  ids.reserve(values.size());
  plain.reserve(values.size());
  for (const auto& [id, value] : values) {
    ids.push_back(id);
    plain.push_back(value);
  }
  const std::vector<std::uint8_t> envelope = serialize_state(id_hash, ids, plain, custom, {});

  std::error_code error;
  std::filesystem::create_directories(path->parent_path(), error);
  if (error) return PresetError::io(error.message());
  const WriteResult written =
      replace_file(*path, write_preset_file(meta, envelope), FileMode::keep_or(0644));
  if (!written.written()) return PresetError::io(written.error.message());

  // The entry is read back from the file, so it shows the preset as a later listing would, with
  // line breaks gone from its texts.
  std::optional<PresetRef> saved =
      read_preset_ref(*user_root, *path, PresetKind::User, vendor, plugin, id_hash);
  if (!saved) return PresetError{PresetError::Kind::BadState, {}};
  return SavedPreset{std::move(*saved), written.done() ? std::error_code() : written.error};
}

}  // namespace varne
