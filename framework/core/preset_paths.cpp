/*
 * Builds the path of a plug-in's user preset folder from cleaned names below the home folder. An
 * override text is first reduced to a relative path, and the vendor and plug-in names serve only
 * when nothing usable is left of it.
 */
#include "framework/core/preset_paths.h"

#include "framework/core/safe_filename.h"
#include "framework/utils/home_dir.h"
#include "framework/utils/unicode_text.h"

namespace varne {

std::optional<std::filesystem::path> user_preset_root(
    std::string_view vendor, std::string_view plugin,
    std::optional<std::string_view> override_dir) {
  std::optional<std::filesystem::path> relative;
  if (override_dir) relative = sanitize_preset_user_dir(*override_dir);
  if (!relative) {
    relative = std::filesystem::path("varne") / safe_filename(vendor) / safe_filename(plugin);
  }
  std::optional<std::filesystem::path> home = home_dir();
  if (!home) return std::nullopt;
  return *home / "Library" / "Audio" / "Presets" / *relative;
}

std::optional<std::filesystem::path> sanitize_preset_user_dir(std::string_view text) {
  std::filesystem::path folder;
  bool any = false;
  std::size_t start = 0;
  // The last segment leaves `start` one past the size, which ends the loop. "a//b" gives "a", ""
  // and "b"; the empty one is skipped, so the folder is "a/b".
  while (start <= text.size()) {
    std::size_t cut = text.find_first_of("/\\", start);
    if (cut == std::string_view::npos) cut = text.size();
    const std::string_view segment = varne::trim_white_space(text.substr(start, cut - start));
    start = cut + 1;
    if (segment.empty() || segment == ".") continue;
    if (segment == "..") return std::nullopt;
    std::string safe = safe_filename(segment);
    if (safe.empty()) continue;
    folder /= safe;
    any = true;
  }
  if (!any) return std::nullopt;
  return folder;
}

}  // namespace varne
