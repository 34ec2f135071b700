/*
 * Finds the preset folder near the library's own binary and turns its presets into a named,
 * ordered list that is kept for the life of the process. Where no library path or folder is found,
 * the result is an empty list, not an error.
 */
#include "framework/au/au_factory_presets.h"

#include <dlfcn.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <memory>
#include <system_error>
#include <utility>

#include "framework/core/preset_walk.h"

namespace varne::au {

namespace {

// The library file holding this code, as an absolute path; the loader's name may be relative.
std::optional<std::filesystem::path> own_library_file() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&component_presets_root), &info) == 0 ||
      info.dli_fname == nullptr) {
    return std::nullopt;
  }
  // With a null second argument realpath allocates the result with malloc, hence the free deleter.
  std::unique_ptr<char, decltype(&std::free)> resolved(realpath(info.dli_fname, nullptr),
                                                       &std::free);
  if (!resolved) return std::nullopt;
  return std::filesystem::path(resolved.get());
}

bool is_folder(const std::filesystem::path& path) {
  // The error_code overload reports a failed lookup as false instead of throwing.
  std::error_code error;
  return std::filesystem::is_directory(path, error);
}

}  // namespace

std::optional<std::filesystem::path> component_presets_root() {
  std::optional<std::filesystem::path> file = own_library_file();
  if (!file) return std::nullopt;
  const std::filesystem::path folder = file->parent_path();
  std::vector<std::filesystem::path> candidates;
  // For /X/Contents/MacOS/binary this adds /X/Contents/Resources/Presets; at the filesystem root
  // the parent equals the folder, and the candidate is left out.
  if (folder.has_parent_path() && folder.parent_path() != folder) {
    candidates.push_back(folder.parent_path() / "Resources" / "Presets");
  }
  candidates.push_back(folder / "Resources" / "Presets");
  candidates.push_back(folder / "Presets");
  for (const auto& candidate : candidates) {
    if (is_folder(candidate)) return candidate;
  }
  return std::nullopt;
}

std::vector<FactoryPresetEntry> factory_preset_entries(std::vector<PresetRef> refs) {
  // Moves default presets to the front; being stable, it keeps the given order otherwise.
  std::stable_sort(refs.begin(), refs.end(), [](const PresetRef& a, const PresetRef& b) {
    return a.is_default && !b.is_default;
  });
  std::vector<FactoryPresetEntry> entries;
  entries.reserve(refs.size());
  for (PresetRef& ref : refs) {
    std::string name = ref.category ? *ref.category + "/" + ref.name : ref.name;
    // Such a name would be cut short when read as a C string.
    if (name.find('\0') != std::string::npos) continue;
    entries.push_back(FactoryPresetEntry{std::move(name), std::move(ref.path)});
  }
  return entries;
}

const std::vector<FactoryPresetEntry>& factory_presets(std::string_view vendor,
                                                       std::string_view plugin,
                                                       std::uint64_t id_hash) {
  // Built once from the first call's arguments; later calls return the same list whatever they
  // pass, so an index keeps its meaning.
  static const std::vector<FactoryPresetEntry> listed = [&] {
    std::optional<std::filesystem::path> root = component_presets_root();
    if (!root) return std::vector<FactoryPresetEntry>{};
    return factory_preset_entries(
        presets::enumerate_scope(*root, PresetKind::Factory, vendor, plugin, id_hash));
  }();
  return listed;
}

}  // namespace varne::au
