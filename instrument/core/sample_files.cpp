// Loading the sample files named by a kit or sound that was just read.

#include <new>

#include "instrument/core/lossy_utf8.h"
#include "instrument/core/patch.h"
#include "instrument/core/sample_files.h"
#include "framework/utils/file_memo.h"
#include "framework/utils/regular_file.h"
#include "instrument/core/sample_json.h"
#include "instrument/core/wav.h"

namespace dobrix {

std::optional<std::filesystem::path> sample_file_path(
    std::string_view path, const std::optional<std::filesystem::path>& base) {
  if (path.front() == '/') return std::filesystem::path(path);
  // Plain joining: "." and ".." stay, as the user may look for the file where it was sought.
  if (base) return *base / path;
  return std::nullopt;
}

std::shared_ptr<const Sample> load_sample_file(const Sample& old,
                                               const std::filesystem::path& resolved,
                                               varne::FileMemo* failed) {
  try {
    varne::FileMemo::Look look;
    if (failed) {
      look = failed->look(resolved);
      if (look.unchanged) return nullptr;
    }
    std::string text = lossy_utf8(resolved.native());
    std::shared_ptr<const Sample> loaded;
    try {
      // Before the read, so that a file changed while it is read no longer matches.
      const std::optional<varne::FileIdentity> identity = varne::file_identity(resolved);
      if (std::optional<std::vector<uint8_t>> bytes = varne::read_regular_file(resolved, kWavFileLimit)) {
        loaded = decode_wav(*bytes, derived_sample_name(text), text, identity);
      }
    } catch (const std::bad_alloc&) {
      // Too large to hold: the same as a file that cannot be read.
    }
    if (failed) {
      if (loaded) {
        failed->forget(resolved);
      } else {
        failed->remember(resolved, look.now);
      }
    }
    if (loaded) return loaded;
    // Keep what is known, under the path where the file was looked for.
    if (text == old.path) return nullptr;
    return std::make_shared<const Sample>(old.name, std::move(text), old.rate, old.frames);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

bool Sound::load_sample_files(const std::optional<std::filesystem::path>& base,
                              varne::FileMemo* failed) {
  return load_sample_files(base, [failed](const Sample& old, const std::filesystem::path& resolved) {
    return load_sample_file(old, resolved, failed);
  });
}

bool Sound::load_sample_files(const std::optional<std::filesystem::path>& base,
                              SampleLoader load) {
  bool changed = false;
  for (Osc& o : osc) {
    if (!o.sample || !o.sample->frames.empty() || o.sample->path.empty()) continue;
    const std::optional<std::filesystem::path> resolved = sample_file_path(o.sample->path, base);
    if (!resolved) continue;
    if (std::shared_ptr<const Sample> fresh = load(*o.sample, *resolved)) {
      o.sample = std::move(fresh);
      changed = true;
    }
  }
  return changed;
}

bool Patch::adopt_samples(const std::optional<std::filesystem::path>& base,
                          varne::FileMemo* failed) {
  return adopt_samples(base, [failed](const Sample& old, const std::filesystem::path& resolved) {
    return load_sample_file(old, resolved, failed);
  });
}

bool Patch::adopt_samples(const std::optional<std::filesystem::path>& base,
                          Sound::SampleLoader load) {
  bool changed = false;
  // Every sound is always processed: no short-circuit.
  for (Sound& s : sounds) {
    if (s.load_sample_files(base, load)) changed = true;
  }
  return changed;
}

}  // namespace dobrix
