// Loading the sample files named by a kit or sound that was just read.

#include <new>

#include "instrument/core/lossy_utf8.h"
#include "instrument/core/patch.h"
#include "framework/utils/file_memo.h"
#include "framework/utils/regular_file.h"
#include "instrument/core/sample_json.h"
#include "instrument/core/wav.h"

namespace dobrix {

namespace {

// Far beyond any drum sample (over 45 minutes of 24-bit stereo at 48 kHz), yet a file that
// could never be meant as one is refused before it is read into memory.
constexpr std::size_t kWavFileLimit = 512 * varne::kMiB;

// The new sample for an oscillator, or null when it stays as it is.
std::shared_ptr<const Sample> load_sample(const Sample& old,
                                          const std::optional<std::filesystem::path>& base,
                                          varne::FileMemo* failed) {
  std::filesystem::path resolved;
  if (old.path.front() == '/') {
    resolved = old.path;
  } else if (base) {
    // Plain joining: "." and ".." stay, as the user may look for the file where it was sought.
    resolved = *base / old.path;
  } else {
    return nullptr;
  }
  try {
    varne::FileMemo::Look look;
    if (failed) {
      look = failed->look(resolved);
      if (look.unchanged) return nullptr;
    }
    std::string text = lossy_utf8(resolved.native());
    std::shared_ptr<const Sample> loaded;
    try {
      if (std::optional<std::vector<uint8_t>> bytes = varne::read_regular_file(resolved, kWavFileLimit)) {
        loaded = decode_wav(*bytes, derived_sample_name(text), text);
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

}  // namespace

bool Sound::load_sample_files(const std::optional<std::filesystem::path>& base,
                              varne::FileMemo* failed) {
  bool changed = false;
  for (Osc& o : osc) {
    if (!o.sample || !o.sample->frames.empty() || o.sample->path.empty()) continue;
    if (std::shared_ptr<const Sample> fresh = load_sample(*o.sample, base, failed)) {
      o.sample = std::move(fresh);
      changed = true;
    }
  }
  return changed;
}

bool Patch::adopt_samples(const std::optional<std::filesystem::path>& base,
                          varne::FileMemo* failed) {
  bool changed = false;
  // Every sound is always processed: no short-circuit.
  for (Sound& s : sounds) {
    if (s.adopt_samples(base, failed)) changed = true;
  }
  return changed;
}

}  // namespace dobrix
