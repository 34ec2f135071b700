#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "instrument/core/patch.h"
#include "instrument/core/sample.h"
#include "instrument/ui/files/loose_wav.h"
#include "instrument/ui/files/missing_wav.h"

namespace dobrix::files {

// What writing a document's samples gave: the document's text naming them, the sample files
// that did not exist before (so that a failed save can take them away again), and the first
// write that failed. After a failure no further sample is written and the text is empty.
struct Exported {
  std::string json;
  std::vector<std::filesystem::path> created;
  std::error_code error;
};

// The kit file's text, after writing every loaded sample beside `file` as
// "{stem}-sound{pad}-osc{osc}.wav" (when the path has a folder); the text names those files
// bare. The caller's kit is not changed: the written names go into a copy.
Exported export_kit(const Patch& kit, const std::filesystem::path& file);
// The same for one sound, whose samples are named after pad `slot`.
Exported export_sound(const Sound& sound, const std::filesystem::path& file, std::size_t slot);

// Writes the sample (when it has frames) into `folder` under its export name and points the
// handle at a copy carrying that bare name; a failed write leaves the handle as it was and is
// noted in `out`. The name's stem is the sample's own, without the pad and oscillator suffix
// and free-name number an earlier save gave it. A file of that name is reused when it holds the
// same bytes and replaced when the sample was read from it; any other file is kept, and the
// stem gets " 2", " 3", ... until a name is free.
void point_sample(std::shared_ptr<const Sample>& sample, const std::filesystem::path& folder,
                  std::size_t slot, std::size_t osc, Exported& out);

// The stem a sample's file is named after: its trimmed name's stem without one trailing
// "-sound{n}-osc{m}" and then one trailing " {k}"; "wave" when nothing is left.
std::string export_stem(std::string_view name);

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
