#pragma once

// The kit catalog: every whole kit the instrument can switch to (the basics and demo kits and
// the kit files of the user's kit folders), in menu order and by MIDI bank number, with the
// kit menu's rows. Built on the editor thread; read without waiting by the audio thread.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "instrument/core/patch.h"
#include "instrument/ui/library/folder_scan.h"
#include "instrument/ui/library/kit_store.h"

namespace dobrix {

// One kit of the catalog. A sounds-only kit (the basics kits) brings its six sounds and leaves
// the current mixer, clock and MIDI channel in place.
// The kit itself is shared: catalogs built one after another hold the same unchanged kits.
struct KitRef {
  KitRef(std::shared_ptr<const Patch> kit, bool only_sounds)
      : patch(std::move(kit)), sounds_only(only_sounds) {}
  KitRef(Patch kit, bool only_sounds)
      : KitRef(std::make_shared<const Patch>(std::move(kit)), only_sounds) {}

  std::shared_ptr<const Patch> patch;  // never null
  bool sounds_only = false;
};

// Built once and never changed, so that a reader may keep an older catalog alive while a newer
// one has replaced it.
struct Catalog {
  std::array<std::vector<KitRef>, kits::kBanks> banks;  // by bank number, in program order
  std::vector<KitRef> all;                              // every kit, in menu order

  static std::shared_ptr<const Catalog> empty();

  // The first kit of `all` whose sounds equal the kit's, pad colours, trigger notes and
  // default-named macros aside; for kits that are not sounds-only also mixer, clock and channel.
  std::optional<std::size_t> find(const Patch& patch) const;
};

namespace kits {

// What a kit menu row does.
struct Act {
  enum class Kind : uint8_t { Basics, Demo, File, AddFolder, RemoveFolder, AssignBank };

  Kind kind = Kind::Basics;
  std::size_t index = 0;       // basics or demo kit, or folder position in the store
  std::filesystem::path path;  // File

  bool operator==(const Act&) const = default;
};

// The number column of a row: a bank or program number, "---" for none assigned, or blank.
struct RowNumber {
  enum class Kind : uint8_t { Blank, Unassigned, Assigned };

  Kind kind = Kind::Blank;
  uint8_t value = 0;

  static constexpr RowNumber blank() { return {}; }
  static constexpr RowNumber unassigned() { return {Kind::Unassigned, 0}; }
  static constexpr RowNumber of(uint8_t n) { return {Kind::Assigned, n}; }
  bool operator==(const RowNumber&) const = default;
};

// One row of the kit menu tree; children only for submenus, an act only for the others.
struct Item {
  std::string label;
  std::vector<Item> children;
  std::optional<Act> act;
  RowNumber number;
  bool enabled = true;
  bool dim = false;

  bool operator==(const Item&) const = default;
};

// What one user folder contributes while its entries are walked.
struct Walk {
  std::vector<KitRef> bank;
  std::vector<KitRef> flat;
  uint16_t program = 0;
};

// The rows of scanned entries; readable kits go to the flat list, the first 128 also to the bank
// with consecutive program numbers, depth-first in menu order.
std::vector<Item> walk_entries(const std::vector<folders::Entry>& entries, Walk& acc);

class Shelf;
// The same with the kits a build has read or kept.
std::vector<Item> walk_entries(const std::vector<folders::Entry>& entries, Walk& acc,
                               Shelf& shelf);

// The scan label of a kit file: ".json" but not a sound file, a readable kit, labelled by its
// stem without "-dbk"; nothing otherwise.
std::optional<std::string> kit_label(const std::filesystem::path& path);
std::string strip_dbk(std::string_view stem);
// The kit of a file, its samples loaded from beside it where they can be.
std::optional<Patch> read_kit(const std::filesystem::path& path);
// The same with another reader of the sample files.
std::optional<Patch> read_kit(const std::filesystem::path& path, Sound::SampleLoader load);

// The base label of a user folder: its last path component, or "folder" when it has none or
// it is not valid UTF-8.
std::string folder_label(const std::filesystem::path& folder);

// The label, or "{label} {n}" for the n-th label of the same ASCII-lower-cased text.
std::string unique_label(const std::string& label, std::map<std::string, int>& counts);

// Puts a kit into a working kit, keeping every pad's colour and trigger note (and, for a
// sounds-only kit, the mixer, clock and MIDI channel).
void install(Patch& patch, const KitRef& kit);

// The catalog and menu rows of a store; scans every user folder.
struct Built {
  std::vector<Item> items;
  std::shared_ptr<const Catalog> catalog;
};
Built build_catalog(const Store& store);
// The same, reading only the kit and sample files that changed since the shelf's last build.
Built build_catalog(const Store& store, Shelf& shelf);

}  // namespace kits
}  // namespace dobrix
