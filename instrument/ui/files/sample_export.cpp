#include "instrument/ui/files/sample_export.h"

#include <bit>
#include <string>
#include <system_error>

#include "framework/utils/replace_file.h"
#include "framework/utils/unicode_text.h"
#include "instrument/core/wav.h"
#include "instrument/ui/files/sample_stamp.h"

namespace dobrix::files {
namespace {

// Calls `visit(slot, osc, sample)` for every WAV oscillator holding a sample, pads first.
template <class Visit>
void each_wav_osc(const Patch& kit, Visit visit) {
  for (std::size_t slot = 0; slot < std::size_t(kSounds); ++slot) {
    for (std::size_t osc = 0; osc < std::size_t(kOscs); ++osc) {
      const Osc& o = kit.sounds[slot].osc[osc];
      if (o.wave == Wave::Wav && o.sample) visit(slot, osc, *o.sample);
    }
  }
}

std::uint64_t fold_word(std::uint64_t hash, std::uint64_t word) {
  return (hash ^ word) * 0x100000001b3ull;
}

void point_sound(Sound& sound, const std::filesystem::path& file, std::size_t slot) {
  if (!file.has_parent_path()) return;
  const std::filesystem::path folder = file.parent_path();
  for (std::size_t osc = 0; osc < std::size_t(kOscs); ++osc) {
    if (sound.osc[osc].sample) point_sample(sound.osc[osc].sample, folder, slot, osc);
  }
}

}  // namespace

std::string export_kit(const Patch& kit, const std::filesystem::path& file) {
  Patch copy = kit;
  for (std::size_t slot = 0; slot < std::size_t(kSounds); ++slot)
    point_sound(copy.sounds[slot], file, slot);
  return Patch::to_json(copy);
}

std::string export_sound(const Sound& sound, const std::filesystem::path& file, std::size_t slot) {
  Sound copy = sound;
  point_sound(copy, file, slot);
  return Sound::to_json(copy);
}

void point_sample(std::shared_ptr<const Sample>& sample, const std::filesystem::path& folder,
                  std::size_t slot, std::size_t osc) {
  if (!sample || sample->frames.empty()) return;
  std::string stem =
      std::filesystem::path(std::string(varne::trim_white_space(sample->name))).stem().string();
  if (stem.empty()) stem = "wave";
  const std::string name =
      stem + "-sound" + std::to_string(slot + 1) + "-osc" + std::to_string(osc + 1) + ".wav";
  const std::vector<std::uint8_t> bytes = encode_wav(*sample);
  if (varne::replace_file(folder / name, bytes, varne::FileMode::keep_or(0644))) return;
  sample = std::make_shared<const Sample>(sample->name, name, sample->rate, sample->frames);
}

std::vector<MissingWav> missing_rows(const Patch& kit) {
  std::vector<MissingWav> rows;
  each_wav_osc(kit, [&](std::size_t slot, std::size_t osc, const Sample& sample) {
    if (sample.frames.empty() && !sample.path.empty())
      rows.push_back({sample.name, sample.path, slot, osc});
  });
  return rows;
}

std::vector<LooseWav> loose_rows(const Patch& kit) {
  std::vector<LooseWav> rows;
  for (std::size_t slot = 0; slot < std::size_t(kSounds); ++slot) {
    for (std::size_t osc = 0; osc < std::size_t(kOscs); ++osc) {
      const Osc& o = kit.sounds[slot].osc[osc];
      if (o.wave == Wave::Wav && o.sample && o.sample->path.empty() && !o.sample->frames.empty())
        rows.push_back({o.sample, slot, osc, true});
    }
  }
  return rows;
}

std::uint64_t missing_stamp(const Patch& kit) {
  std::uint64_t hash = EMPTY_STAMP;
  each_wav_osc(kit, [&](std::size_t slot, std::size_t osc, const Sample& sample) {
    if (!sample.frames.empty() || sample.path.empty()) return;
    hash = fold_word(fold_word(hash, slot), osc);
    for (const char c : sample.path) hash = fold_word(hash, static_cast<unsigned char>(c));
  });
  return hash;
}

std::uint64_t loose_stamp(const Patch& kit) {
  std::uint64_t hash = EMPTY_STAMP;
  each_wav_osc(kit, [&](std::size_t slot, std::size_t osc, const Sample& sample) {
    if (!sample.path.empty() || sample.frames.empty()) return;
    hash = fold_word(fold_word(hash, slot), osc);
    hash = fold_word(hash, sample.frames.size());
    hash = fold_word(hash, std::bit_cast<std::uint32_t>(sample.frames.front()));
  });
  return hash;
}

std::optional<std::filesystem::path> deepest_dir(const std::filesystem::path& path) {
  if (path.empty()) return std::nullopt;
  std::error_code ec;
  std::filesystem::path current = path;
  if (!std::filesystem::is_directory(current, ec)) {
    if (!current.has_parent_path()) return std::nullopt;
    current = current.parent_path();
  }
  while (!current.empty()) {
    if (std::filesystem::is_directory(current, ec)) return current;
    if (!current.has_parent_path() || current.parent_path() == current) return std::nullopt;
    current = current.parent_path();
  }
  return std::nullopt;
}

}  // namespace dobrix::files
