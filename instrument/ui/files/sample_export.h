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
// write that failed with the file it was for. After a failure no further sample is written and
// the text is empty.
struct Exported {
  std::string json;
  std::vector<std::filesystem::path> created;
  std::error_code error;
  std::filesystem::path failed;
};

// The kit file's text, after pointing every loaded sample at a file beside `file` named
// "{stem}-sound{pad}-osc{osc}.wav" (when the path has a folder); the text names those files
// bare. The caller's kit is not changed: the written names go into a copy. New sample files are
// not flushed to the disk with their folder: the caller does that once, before the document.
Exported export_kit(const Patch& kit, const std::filesystem::path& file);
// The same for one sound, whose samples are named after pad `slot`.
Exported export_sound(const Sound& sound, const std::filesystem::path& file, std::size_t slot);

// Points the handle of a sample with frames at a file in `folder` under its export name, as a
// copy carrying that bare name; a failed write leaves the handle as it was and is noted in
// `out`. The name's stem is the sample's own, without the pad and oscillator suffix and
// free-name number an earlier save gave it, cut to fit the name into 255 bytes. A file of that
// name is used as it is when the sample was read from it and it has not changed since (told by
// its identity; when the file's times were too close to the read, by decoding it), or when it
// holds the very bytes the sample would be written as; a name no file has gets a new file.
// No file is ever replaced: any other file stays, and the stem gets " 2", " 3", ... until one
// of those holds. A sample without frames keeps its path, made bare when its file was expected
// directly in `folder`.
void point_sample(std::shared_ptr<const Sample>& sample, const std::filesystem::path& folder,
                  std::size_t slot, std::size_t osc, Exported& out);

// The file name of a sample of stem `stem` with the free-name number n (1: none) and the place
// suffix "-sound{pad}-osc{osc}" (`place`): the stem is cut on a character boundary when the
// whole would pass 255 bytes, and then loses trailing white space and free-name numbers.
std::string export_file_name(std::string_view stem, std::size_t n, std::string_view place);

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
