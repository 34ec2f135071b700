#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "framework/core/plugin_info.h"
#include "framework/core/plugin_runtime.h"
#include "framework/core/preset_meta.h"
#include "framework/core/preset_ref.h"
#include "framework/core/preset_store.h"
#include "framework/standalone/runtime_lock.h"
#include "framework/utils/save_dialog.h"

namespace dobrix::varne_standalone::presets {

// The plug-in's preset library: its user folder (with packs) and, as factory folder, `dir` when
// it names an existing folder, else the folder installed beside the program.
varne::PresetStore store(const varne::PluginInfo& info,
                         const std::optional<std::filesystem::path>& dir);

// The factory folder beside the running program: "../Resources/Presets" from its folder, else
// "<program name>.presets" in its folder; none when neither exists.
std::optional<std::filesystem::path> installed_factory_root();
std::optional<std::filesystem::path> factory_root_beside(const std::filesystem::path& program);

// "factory", "user", "pack".
std::string_view kind_label(varne::PresetKind kind);

// The "--list-presets" output: "{kind:<8} {category or -:<14} {name}" per preset on stdout, or
// the empty-library lines on stderr.
void print_list(const varne::PluginInfo& info, const std::optional<std::filesystem::path>& dir);

// Loads one preset (by URI, uuid or name) into the runtime; false, with a line on stderr, when it
// cannot be found or read. The caller has exclusive use of the runtime.
bool apply_selected(const varne::PresetStore& store, varne::PluginRuntime& runtime,
                    std::string_view selector);
// The "--preset" load, before the runtime is shared.
bool apply_on_launch(const std::optional<std::filesystem::path>& dir, varne::PluginRuntime& runtime,
                     std::string_view selector);

// Writes a preset file of the envelope at the path (the old file survives a failed write), named
// after the file; answers that name, or none after printing why.
std::optional<std::string> write_preset_at(const std::filesystem::path& path,
                                           std::span<const std::uint8_t> envelope);

// One preset as the Presets menu shows it.
struct PresetMenuEntry {
  std::string label;  // "category / name", or the name
  std::string uri;
  std::string name;
  std::optional<std::string> category;
  bool editable = false;  // a user preset, not a factory or pack one

  bool operator==(const PresetMenuEntry&) const = default;
};

// The Presets menu and the save keys. Main thread only. Every operation reads the library afresh,
// so changes on disk show at the next use.
class PresetController {
 public:
  static std::shared_ptr<PresetController> create(std::shared_ptr<RuntimeLock> runtime,
                                                  std::optional<std::filesystem::path> presets_dir,
                                                  std::shared_ptr<varne::SaveDialog> dialog);

  std::vector<PresetMenuEntry> list_entries() const;
  // Loads by URI, uuid or name under the runtime lock.
  bool load_selected(std::string_view selector);
  // The first entry with exactly this label.
  void load_by_label(std::string_view label);
  // The next (+1) or previous (-1) preset, wrapping; without a current one, the first or last.
  void step(std::int32_t direction);
  // The current preset's name when it is a user preset that still exists.
  std::optional<std::string> current_editable() const;
  // "Save Preset", or "Save Preset (<file name>)" when saving overwrites the current preset.
  std::string save_menu_title() const;
  void save();
  void save_as();
  std::optional<std::string> save_to_library(varne::PresetMeta meta);
  std::optional<std::string> save_with_dialog();

  const std::optional<std::string>& current_uri() const { return current_uri_; }

 private:
  PresetController() = default;

  std::shared_ptr<RuntimeLock> runtime_;
  std::optional<std::filesystem::path> presets_dir_;
  std::shared_ptr<varne::SaveDialog> dialog_;
  varne::PluginInfo info_;
  std::optional<std::filesystem::path> user_root_;
  std::uint64_t id_hash_ = 0;
  std::optional<std::string> current_uri_;
};

}  // namespace dobrix::varne_standalone::presets
