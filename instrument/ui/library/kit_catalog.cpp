/*
 * Builds the kit catalog and its menu rows from a store, and matches, reads and installs kits.
 * build_catalog takes the built-in kits first and then each folder in store order: the scan's
 * label callback asks the shelf for every candidate file, and walk_entries asks the same shelf
 * again to make the rows, the bank and the flat list. Banks hold what program numbers can reach,
 * while the flat list holds all the kits and is what Catalog::find searches. install copies a
 * catalog kit over a patch but keeps some of the patch's own settings.
 */
#include "instrument/ui/library/kit_catalog.h"

#include "framework/utils/regular_file.h"
#include "framework/utils/unicode_text.h"
#include "instrument/core/path_file_name.h"
#include "instrument/core/sample_files.h"
#include "instrument/ui/library/factory_kits.h"
#include "instrument/ui/library/kit_shelf.h"
#include "instrument/ui/library/sound_match.h"

namespace dobrix {

namespace {

// The settings outside the pads that must also agree before a whole kit counts as found. They are
// not compared for sounds_only kits, because install leaves the patch's own values there and a
// basics kit would be lost as soon as one differed.
bool same_kit_fields(const Patch& a, const Patch& b) {
  return a.mixer == b.mixer && a.clock_override == b.clock_override && a.clock_bpm == b.clock_bpm &&
         a.midi_channel == b.midi_channel;
}

// Kits name their samples, but old ones may hold sample frames as JSON numbers.
constexpr std::size_t kKitFileLimit = 256 * varne::kMiB;

std::optional<std::string> read_text(const std::filesystem::path& path) {
  std::optional<std::vector<uint8_t>> bytes = varne::read_regular_file(path, kKitFileLimit);
  if (!bytes) return std::nullopt;
  return std::string(bytes->begin(), bytes->end());
}

kits::Item action_row(std::string label, kits::Act act) {
  kits::Item row;
  row.label = std::move(label);
  row.act = std::move(act);
  row.dim = true;
  return row;
}

// A source without an entry is unassigned, which is not the same as bank 0.
kits::RowNumber bank_number(const kits::Store& store, std::string_view key) {
  auto it = store.banks.find(std::string(key));
  return it == store.banks.end() ? kits::RowNumber::unassigned() : kits::RowNumber::of(it->second);
}

// Numbers from 128 up are kept in the file and shown, but they name no bank.
std::optional<std::size_t> bank_index(const kits::RowNumber& number) {
  if (number.kind != kits::RowNumber::Kind::Assigned || number.value >= kits::kBanks) {
    return std::nullopt;
  }
  return number.value;
}

std::vector<KitRef> made_kits(int count, Patch (*make)(int), bool sounds_only) {
  std::vector<KitRef> kits;
  for (int i = 0; i < count; ++i) kits.push_back({make(i), sounds_only});
  return kits;
}

// The basics and demo kits are part of the program: built once per process.
const std::vector<KitRef>& basics_kits() {
  // A local static is initialised once even if two builds on different threads get here together;
  // later builds copy from this list.
  static const std::vector<KitRef> kits = made_kits(kits::kBasicsKits, kits::basics_patch, true);
  return kits;
}
const std::vector<KitRef>& demo_kits() {
  static const std::vector<KitRef> kits = made_kits(kits::kDemoKits, kits::demo_patch, false);
  return kits;
}

// The stem label of a file the scan may list as a kit, before it is read.
std::optional<std::string> file_label(const std::filesystem::path& path) {
  const std::string name = path.filename().native();
  if (name.empty() || !varne::is_valid_utf8(name)) return std::nullopt;
  const std::string lower = folders::ascii_lower(name);
  if (!lower.ends_with(".json") || lower.ends_with("-dbz.json")) return std::nullopt;
  // The suffix goes before the trimming, so "Deep Kit -dbk.json" becomes "Deep Kit" without a
  // trailing space. A file named just "-dbk.json" is left with nothing and is listed as "kit".
  const std::string stem = path.stem().native();
  if (!varne::is_valid_utf8(stem)) return std::nullopt;
  std::string label(varne::trim_white_space(kits::strip_dbk(stem)));
  return label.empty() ? "kit" : label;
}

}  // namespace

std::shared_ptr<const Catalog> Catalog::empty() { return std::make_shared<const Catalog>(); }

// Both sides go through presets::comparable with the same pad index, and the patch's side is
// prepared once, ahead of the loop. The first match wins, so of two equal kits the one earlier in
// the menu is reported.
std::optional<std::size_t> Catalog::find(const Patch& patch) const {
  std::array<Sound, kSounds> wanted;
  for (int s = 0; s < kSounds; ++s) {
    wanted[std::size_t(s)] = presets::comparable(patch.sounds[std::size_t(s)], s);
  }
  for (std::size_t i = 0; i < all.size(); ++i) {
    const KitRef& kit = all[i];
    bool equal = true;
    for (int s = 0; s < kSounds && equal; ++s) {
      equal = presets::comparable(kit.patch->sounds[std::size_t(s)], s) == wanted[std::size_t(s)];
    }
    if (equal && (kit.sounds_only || same_kit_fields(*kit.patch, patch))) return i;
  }
  return std::nullopt;
}

namespace kits {

std::string folder_label(const std::filesystem::path& folder) {
  std::optional<std::string_view> name = path_file_name(folder.native());
  if (!name || name->empty() || !varne::is_valid_utf8(*name)) return "folder";
  return std::string(*name);
}

// With an empty shelf of its own, this form takes over nothing from an earlier walk.
std::vector<Item> walk_entries(const std::vector<folders::Entry>& entries, Walk& acc) {
  Shelf shelf;
  return walk_entries(entries, acc, shelf);
}

// The recursion shares acc, so numbers run on through sub-folders in menu order: with program at
// 0, a sub-folder of two kits takes 0 and 1, and the file after it takes 2.
std::vector<Item> walk_entries(const std::vector<folders::Entry>& entries, Walk& acc,
                               Shelf& shelf) {
  std::vector<Item> rows;
  for (const folders::Entry& entry : entries) {
    Item row;
    row.label = entry.label;
    if (entry.kind == folders::Entry::Kind::Folder) {
      row.children = walk_entries(entry.children, acc, shelf);
      rows.push_back(std::move(row));
      continue;
    }
    const std::shared_ptr<const Patch> kit = shelf.kit(entry.path);
    // A file without a kit gets neither row nor number, so the numbering has no gaps.
    if (!kit) continue;
    // The bank grows in step with program, so a kit's place in it equals the number shown. Once
    // kBanks is reached, kits still get a row and a place in the flat list, but no number. The
    // limit also keeps the cast to uint8_t from wrapping.
    if (acc.program < kBanks) {
      acc.bank.push_back({kit, false});
      row.number = RowNumber::of(uint8_t(acc.program));
    } else {
      row.number = RowNumber::unassigned();
    }
    acc.flat.push_back({kit, false});
    row.act = Act{Act::Kind::File, 0, entry.path};
    rows.push_back(std::move(row));
    ++acc.program;
  }
  return rows;
}

std::string strip_dbk(std::string_view stem) {
  // The length test comes first because size() - 4 would wrap on a shorter stem and substr would
  // throw. "Deep-DBK" becomes "Deep".
  if (stem.size() > 3 && folders::ascii_lower(stem.substr(stem.size() - 4)) == "-dbk") {
    stem.remove_suffix(4);
  }
  return std::string(stem);
}

// The whole file is parsed just to learn whether it is a kit; the result is dropped and no samples
// are loaded.
std::optional<std::string> kit_label(const std::filesystem::path& path) {
  std::optional<std::string> label = file_label(path);
  if (!label) return std::nullopt;
  std::optional<std::string> text = read_text(path);
  if (!text || !Patch::from_json(*text)) return std::nullopt;
  return label;
}

std::optional<Patch> read_kit(const std::filesystem::path& path) {
  return read_kit(path, [](const Sample& old, const std::filesystem::path& resolved) {
    return load_sample_file(old, resolved);
  });
}

// Samples are adopted only once the text has parsed. The folder of the kit file is passed along
// for resolving their paths, and the caller's loader does the reading.
std::optional<Patch> read_kit(const std::filesystem::path& path, Sound::SampleLoader load) {
  std::optional<std::string> text = read_text(path);
  if (!text) return std::nullopt;
  std::optional<Patch> kit = Patch::from_json(*text);
  if (!kit) return std::nullopt;
  kit->adopt_samples(path.parent_path(), load);
  return kit;
}

// Counting ignores ASCII case, but the label keeps its own spelling: "Kits" and then "kits" give
// "Kits" and "kits 2".
std::string unique_label(const std::string& label, std::map<std::string, int>& counts) {
  const int n = ++counts[folders::ascii_lower(label)];
  return n >= 2 ? label + " " + std::to_string(n) : label;
}

// Pad colours and trigger notes stay with the patch for every kit. Mixer, clock and MIDI channel
// stay only for a sounds_only kit; any other kit brings its own.
void install(Patch& patch, const KitRef& kit) {
  // Only what is given back is remembered: the program-change loader runs this on the audio
  // thread, where a second whole kit would be a needless copy.
  std::array<Rgb, kSounds> colors;
  std::array<uint8_t, kSounds> notes;
  for (std::size_t s = 0; s < patch.sounds.size(); ++s) {
    colors[s] = patch.sounds[s].color;
    notes[s] = patch.sounds[s].note;
  }
  const Mixer mixer = patch.mixer;
  const int32_t clock_bpm = patch.clock_bpm;
  const bool clock_override = patch.clock_override;
  const uint8_t midi_channel = patch.midi_channel;

  // This overwrites everything, so the values to keep must be saved before it and put back after
  // it.
  patch = *kit.patch;
  for (std::size_t s = 0; s < patch.sounds.size(); ++s) {
    patch.sounds[s].color = colors[s];
    patch.sounds[s].note = notes[s];
  }
  if (kit.sounds_only) {
    patch.mixer = mixer;
    patch.clock_bpm = clock_bpm;
    patch.clock_override = clock_override;
    patch.midi_channel = midi_channel;
  }
  // Clamping comes last because the patch is now a mix of two sources.
  patch.clamp();
}

Built build_catalog(const Store& store) {
  Shelf shelf;
  return build_catalog(store, shelf);
}

Built build_catalog(const Store& store, Shelf& shelf) {
  auto catalog = std::make_shared<Catalog>();
  std::vector<Item> rows;

  auto built_in = [&](std::string_view key, std::string_view label, auto names, Act::Kind kind,
                      const std::vector<KitRef>& kits) {
    Item row;
    row.label = std::string(label);
    row.number = bank_number(store, key);
    for (std::size_t i = 0; i < names.size(); ++i) {
      // The index in the action is the kit's place in both the name list and the kit list, so
      // those two must keep the same order and length.
      row.children.push_back(
          {std::string(names[i]), {}, Act{kind, i, {}}, RowNumber::of(uint8_t(i)), true, false});
    }
    // The first source to claim a bank keeps it. Built-in kits come before folders, so a folder
    // given the same number still shows it, but its kits do not enter the bank.
    if (std::optional<std::size_t> b = bank_index(row.number); b && catalog->banks[*b].empty()) {
      catalog->banks[*b] = kits;
    }
    catalog->all.insert(catalog->all.end(), kits.begin(), kits.end());
    rows.push_back(std::move(row));
  };
  built_in(kBasicsKey, "basics", BASICS_NAMES, Act::Kind::Basics,
           basics_kits());
  built_in(kDemoKey, "demo", DEMO_NAMES, Act::Kind::Demo,
           demo_kits());

  // Each kit file is read once here, by the scan's label; the walk takes the kit it read.
  shelf.begin_build();
  // Refusing files that give no kit here also keeps out sub-folders that hold nothing else, since
  // the scan drops a folder without children.
  auto label = [&shelf](const std::filesystem::path& path) -> std::optional<std::string> {
    std::optional<std::string> text = file_label(path);
    if (!text || !shelf.kit(path)) return std::nullopt;
    return text;
  };

  std::map<std::string, int> counts;
  for (std::size_t i = 0; i < store.folders.size(); ++i) {
    const std::filesystem::path& folder = store.folders[i];
    Item row;
    row.number = bank_number(store, source_key(folder));
    // Both actions carry the folder's index in store.folders, so they hold only for a store with
    // the same folder order.
    row.children.push_back(
        action_row("[remove folder from list]", {Act::Kind::RemoveFolder, i, {}}));
    row.children.push_back(action_row("[assign bank number]", {Act::Kind::AssignBank, i, {}}));
    // A fresh Walk for each folder restarts the program numbers, as each folder is a bank of its
    // own.
    Walk acc;
    std::vector<Item> kit_rows = walk_entries(folders::scan_with(folder, label), acc, shelf);
    std::move(kit_rows.begin(), kit_rows.end(), std::back_inserter(row.children));
    if (std::optional<std::size_t> b = bank_index(row.number); b && catalog->banks[*b].empty()) {
      // An unnumbered folder, or one whose bank is taken, loses only its bank; its kits still
      // reach the flat list below and can be found.
      catalog->banks[*b] = std::move(acc.bank);
    }
    std::move(acc.flat.begin(), acc.flat.end(), std::back_inserter(catalog->all));
    row.label = unique_label(folder_label(folder), counts);
    rows.push_back(std::move(row));
  }
  rows.push_back(action_row("[add custom folder]", {Act::Kind::AddFolder, 0, {}}));
  // The shelf's build spans the scan and walk of every folder, so new code that asks it for kits
  // belongs above this call.
  shelf.end_build();
  return {std::move(rows), std::move(catalog)};
}

}  // namespace kits
}  // namespace dobrix
