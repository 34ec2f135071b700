#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "instrument/core/patch.h"
#include "instrument/core/sample.h"
#include "instrument/ui/files/file_outcome.h"
#include "instrument/ui/files/wav_source.h"

namespace dobrix::files {

// Longer WAVs are loaded only after the user agreed; exactly this long loads at once.
inline constexpr float LONG_WAV_SECONDS = 5.0f;

// The length in seconds of an accepted WAV file on disk, from its headers alone: 16- or 24-bit
// integer or 32-bit float PCM with at least one frame. None for anything else, and for a path
// that is not a regular file (opened without blocking, so a FIFO never hangs the caller).
std::optional<float> glance_wav(const std::filesystem::path& path);

// Loads the WAV at once, or, above the long-WAV limit, answers LongWav with the source unread.
// A file glanced as short is measured again from the bytes read, so one replaced in between by
// a long file still asks first.
FileOutcome consider_wav(std::size_t slot, std::size_t osc, std::string name, WavSource source);

// Tests: runs between the glance and the read of `consider_wav` (none: nothing). Not for use
// while workers run.
void set_wav_read_hook_for_tests(std::function<void()> hook);

// Decodes the bytes into a sample named `name` carrying `path` as text (empty without one) and
// the identity of that file taken before the read.
FileOutcome loaded_wav(std::size_t slot, std::size_t osc, std::string name,
                       const std::optional<std::filesystem::path>& path,
                       std::span<const std::uint8_t> bytes,
                       std::optional<varne::FileIdentity> identity = std::nullopt);

// Puts the sample into oscillator `osc` of pad `slot` (< 6, < 4) and selects the WAV wave.
void install_wav(Patch& kit, std::size_t slot, std::size_t osc,
                 std::shared_ptr<const Sample> sample);

// The file name a save or locate dialog suggests for a sample: its name (or, when that is empty
// or "wave", the file name of `path`), trimmed, ending in ".wav".
std::string wav_hint(std::string_view name, const std::filesystem::path& path);

// The chosen file's name as the sample's name: its final component when that is valid UTF-8,
// else "wave.wav".
std::string chosen_wav_name(const std::filesystem::path& path);

}  // namespace dobrix::files
