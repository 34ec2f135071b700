#include "instrument/ui/files/sample_export.h"

#include <bit>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "framework/utils/regular_file.h"
#include "framework/utils/replace_file.h"
#include "framework/utils/unicode_text.h"
#include "instrument/core/sample_files.h"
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

void point_sound(Sound& sound, const std::filesystem::path& file, std::size_t slot, Exported& out) {
  if (!file.has_parent_path()) return;
  const std::filesystem::path folder = file.parent_path();
  for (std::size_t osc = 0; osc < std::size_t(kOscs); ++osc) {
    if (out.error) return;
    if (sound.osc[osc].sample) point_sample(sound.osc[osc].sample, folder, slot, osc, out);
  }
}

// Digits only, at least one, without a leading zero unless `zero_first` allows it.
bool is_number(std::string_view text, bool zero_first) {
  if (text.empty() || (!zero_first && text.front() == '0')) return false;
  return text.find_first_not_of("0123456789") == std::string_view::npos;
}

// `stem` without one trailing "-sound{n}-osc{m}", the place an earlier save named it after.
std::string_view without_place(std::string_view stem) {
  const std::size_t osc = stem.rfind("-osc");
  if (osc == std::string_view::npos || !is_number(stem.substr(osc + 4), true)) return stem;
  const std::size_t sound = stem.substr(0, osc).rfind("-sound");
  if (sound == std::string_view::npos || !is_number(stem.substr(sound + 6, osc - sound - 6), true))
    return stem;
  return stem.substr(0, sound);
}

// `stem` without one trailing free-name number " {k}" (k from 2).
std::string_view without_number(std::string_view stem) {
  const std::size_t space = stem.rfind(' ');
  if (space == std::string_view::npos || space == 0) return stem;
  const std::string_view number = stem.substr(space + 1);
  if (!is_number(number, false) || number == "1") return stem;
  return stem.substr(0, space);
}

// The longest file name the file systems we write to take, in bytes.
constexpr std::size_t kNameMax = 255;

// `stem` without trailing white space and trailing " {digits}", which a later save would strip.
std::string_view without_loose_end(std::string_view stem) {
  for (;;) {
    const std::string_view trimmed = varne::trim_white_space(stem);
    stem = stem.substr(0, std::size_t(trimmed.data() - stem.data()) + trimmed.size());
    const std::size_t space = stem.rfind(' ');
    if (space == std::string_view::npos || !is_number(stem.substr(space + 1), true)) return stem;
    stem = stem.substr(0, space);
  }
}

// True when the file decodes to the sample's very audio.
bool holds_sample(const std::filesystem::path& file, const Sample& sample) {
  const std::optional<std::vector<std::uint8_t>> bytes =
      varne::read_regular_file(file, kWavFileLimit);
  if (!bytes) return false;
  const std::shared_ptr<const Sample> held = decode_wav(*bytes);
  return held && held->rate == sample.rate && held->frames == sample.frames;
}

// True when the sample was read from `file` as it is now. Times too close to the read cannot
// tell a later write from none, so then the file's audio is compared.
bool read_from(const Sample& sample, const std::filesystem::path& file) {
  if (!sample.source || varne::file_identity(file) != sample.source) return false;
  return !sample.source->racy || holds_sample(file, sample);
}

bool holds_bytes(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes) {
  const std::optional<std::vector<std::uint8_t>> held =
      varne::read_regular_file(file, bytes.size());
  return held && *held == bytes;
}

bool same_folder(const std::filesystem::path& a, const std::filesystem::path& b) {
  if (a.lexically_normal() == b.lexically_normal()) return true;
  std::error_code ec;
  return std::filesystem::equivalent(a, b, ec);
}

// A sample without frames keeps its stored path; one expected directly in `folder` is named
// bare, so that the document still finds it there when it comes back.
void point_missing(std::shared_ptr<const Sample>& sample, const std::filesystem::path& folder) {
  const std::filesystem::path stored(sample->path);
  if (!stored.is_absolute() || !stored.has_filename()) return;
  if (!same_folder(stored.parent_path(), folder)) return;
  sample = std::make_shared<const Sample>(sample->name, stored.filename().string(), sample->rate,
                                          sample->frames);
}

}  // namespace

Exported export_kit(const Patch& kit, const std::filesystem::path& file) {
  Patch copy = kit;
  Exported out;
  for (std::size_t slot = 0; slot < std::size_t(kSounds); ++slot)
    point_sound(copy.sounds[slot], file, slot, out);
  if (!out.error) out.json = Patch::to_json(copy);
  return out;
}

Exported export_sound(const Sound& sound, const std::filesystem::path& file, std::size_t slot) {
  Sound copy = sound;
  Exported out;
  point_sound(copy, file, slot, out);
  if (!out.error) out.json = Sound::to_json(copy);
  return out;
}

std::string export_stem(std::string_view name) {
  const std::string trimmed(varne::trim_white_space(name));
  const std::string stem = std::filesystem::path(trimmed).stem().string();
  const std::string_view bare = without_number(without_place(stem));
  return bare.empty() ? std::string("wave") : std::string(bare);
}

std::string export_file_name(std::string_view stem, std::size_t n, std::string_view place) {
  std::string tail;
  if (n != 1) tail.append(" ").append(std::to_string(n));
  tail.append(place).append(".wav");
  if (stem.size() + tail.size() > kNameMax) {
    std::size_t cut = kNameMax > tail.size() ? kNameMax - tail.size() : 0;
    // Back to the first byte of a character.
    while (cut > 0 && (static_cast<unsigned char>(stem[cut]) & 0xC0) == 0x80) --cut;
    stem = without_loose_end(stem.substr(0, cut));
    if (stem.empty()) stem = "wave";
  }
  return std::string(stem) + tail;
}

void point_sample(std::shared_ptr<const Sample>& sample, const std::filesystem::path& folder,
                  std::size_t slot, std::size_t osc, Exported& out) {
  if (!sample) return;
  if (sample->frames.empty()) return point_missing(sample, folder);
  const std::string stem = export_stem(sample->name);
  const std::string place = "-sound" + std::to_string(slot + 1) + "-osc" + std::to_string(osc + 1);
  // Encoded only when a file is to be written or compared: a sample still in its own unchanged
  // file costs nothing.
  std::optional<std::vector<std::uint8_t>> encoded;
  const auto bytes = [&]() -> const std::vector<std::uint8_t>& {
    if (!encoded) encoded = encode_wav(*sample);
    return *encoded;
  };
  for (std::size_t n = 1;; ++n) {
    const std::string name = export_file_name(stem, n, place);
    const std::filesystem::path target = folder / name;
    std::error_code ec;
    const std::filesystem::file_type type = std::filesystem::symlink_status(target, ec).type();
    if (ec && type != std::filesystem::file_type::not_found) {
      out.error = ec;
      out.failed = target;
      return;
    }
    if (type == std::filesystem::file_type::not_found) {
      // Never over a file that appeared meanwhile: the sample takes the next name then.
      const std::error_code error =
          varne::create_file(target, bytes(), 0644, varne::FolderSync::none).error;
      if (error == std::errc::file_exists) continue;
      if (error) {
        out.error = error;
        out.failed = target;
        return;
      }
      out.created.push_back(target);
    } else if (!read_from(*sample, target) && !holds_bytes(target, bytes())) {
      // Another file stays as it is; the sample takes the next name.
      continue;
    }
    sample = std::make_shared<const Sample>(sample->name, name, sample->rate, sample->frames);
    return;
  }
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
