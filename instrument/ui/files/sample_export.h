#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "instrument/core/patch.h"
#include "instrument/core/sample.h"
#include "instrument/ui/files/loose_wav.h"
#include "instrument/ui/files/missing_wav.h"

namespace dobrix::files {

// The kit file's text, after writing every loaded sample beside `file` as
// "{stem}-sound{pad}-osc{osc}.wav" (when the path has a folder); the text names those files
// bare. The caller's kit is not changed: the written names go into a copy.
std::string export_kit(const Patch& kit, const std::filesystem::path& file);
// The same for one sound, whose samples are named after pad `slot`.
std::string export_sound(const Sound& sound, const std::filesystem::path& file, std::size_t slot);

// Writes the sample (when it has frames) into `folder` under its export name and points the
// handle at a copy carrying that bare name; a failed write leaves the handle as it was.
void point_sample(std::shared_ptr<const Sample>& sample, const std::filesystem::path& folder,
                  std::size_t slot, std::size_t osc);

// WAV oscillators whose sample names a file that was not found (a path, no frames).
std::vector<MissingWav> missing_rows(const Patch& kit);
// WAV oscillators whose sample has frames but no file.
std::vector<LooseWav> loose_rows(const Patch& kit);

// Cheap marks of the sets above, so the editor rebuilds its lists only when they change.
std::uint64_t missing_stamp(const Patch& kit);
std::uint64_t loose_stamp(const Patch& kit);

// The deepest existing folder on the way up from `path` (the path itself when it is one).
std::optional<std::filesystem::path> deepest_dir(const std::filesystem::path& path);

}  // namespace dobrix::files
