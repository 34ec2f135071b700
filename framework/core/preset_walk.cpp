/*
 * Turns preset files on disk into listing entries. Folders are read depth first; a candidate file
 * is read, split into metadata and state, and listed only if its state parses for the plug-in's
 * hash. Loading a state for use takes the same path through the file but returns the decoded
 * state. A failure yields no entry instead of an error, so one bad file does not stop the walk.
 */
#include "framework/core/preset_walk.h"

#include <algorithm>
#include <variant>

#include "framework/core/preset_file.h"
#include "framework/core/preset_uri.h"
#include "framework/utils/regular_file.h"

namespace varne {

namespace {

constexpr int kMaxDepth = 7;

std::optional<std::string> unless_empty(const std::string& text) {
  if (text.empty()) return std::nullopt;
  return text;
}

}  // namespace

void walk(const std::filesystem::path& root, const std::filesystem::path& folder,
          const WalkContext& context, std::vector<PresetRef>& out, int depth) {
  // The start folder has depth 0, so depth 6 is the last one read. The limit also ends the
  // recursion when a linked folder leads back to one above it.
  if (depth >= kMaxDepth) return;
  std::error_code error;
  std::filesystem::directory_iterator it(folder, error);
  if (error) return;
  // The system gives entries in no fixed order, so they are gathered and sorted first. A read
  // error midway keeps those gathered so far.
  std::vector<std::filesystem::directory_entry> entries;
  for (; it != std::filesystem::directory_iterator(); it.increment(error)) {
    if (error) break;
    entries.push_back(*it);
  }
  std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
    return a.path().filename().native() < b.path().filename().native();
  });
  for (const auto& entry : entries) {
    // Folders are tested first, so one named "x.varnepreset" is walked, not read as a file.
    if (entry.is_directory(error)) {
      walk(root, entry.path(), context, out, depth + 1);
    } else if (entry.path().extension() == ".varnepreset") {
      auto ref = read_preset_ref(root, entry.path(), context.kind, context.vendor, context.plugin,
                                 context.id_hash);
      if (ref) out.push_back(std::move(*ref));
    }
  }
}

std::optional<PresetRef> read_preset_ref(const std::filesystem::path& root,
                                         const std::filesystem::path& file, PresetKind kind,
                                         std::string_view vendor, std::string_view plugin,
                                         std::uint64_t id_hash) {
  std::optional<std::vector<std::uint8_t>> bytes = varne::read_regular_file(file, kDocumentFileLimit);
  if (!bytes) return std::nullopt;
  // The state is a view into `bytes`, which must therefore outlive its parsing below.
  std::optional<PresetSections> sections = parse_sections(*bytes);
  if (!sections) return std::nullopt;
  if (!std::holds_alternative<DeserializedState>(parse_state(sections->state, id_hash))) {
    return std::nullopt;
  }
  PresetMeta& meta = sections->meta;
  PresetRef ref;
  // The URI has to be built before the uuid is moved out of the metadata.
  ref.uri = preset_uri(vendor, plugin, meta.uuid);
  ref.uuid = std::move(meta.uuid);
  ref.name = std::move(meta.name);
  ref.tags = std::move(meta.tags);
  ref.path = file;
  if (!meta.category.empty()) {
    ref.category = std::move(meta.category);
  } else if (file.parent_path() != root) {
    // Only the innermost folder counts: "Bass/Deep/x.varnepreset" below the root gets the category
    // "Deep".
    ref.category = file.parent_path().filename().string();
  }
  ref.author = unless_empty(meta.author);
  ref.comment = unless_empty(meta.comment);
  ref.is_default = meta.is_default;
  ref.kind = kind;
  return ref;
}

std::optional<DeserializedState> load_preset_file(const std::filesystem::path& file,
                                                  std::uint64_t id_hash) {
  std::optional<std::vector<std::uint8_t>> bytes = varne::read_regular_file(file, kDocumentFileLimit);
  if (!bytes) return std::nullopt;
  std::optional<PresetSections> sections = parse_sections(*bytes);
  if (!sections) return std::nullopt;
  return deserialize_state(sections->state, id_hash);
}

namespace presets {

std::vector<PresetRef> enumerate_scope(const std::filesystem::path& root, PresetKind kind,
                                       std::string_view vendor, std::string_view plugin,
                                       std::uint64_t id_hash) {
  std::vector<PresetRef> found;
  // The start folder is also the root, so files directly in it get no category from its name.
  walk(root, root, WalkContext{kind, vendor, plugin, id_hash}, found, 0);
  return found;
}

}  // namespace presets

}  // namespace varne
