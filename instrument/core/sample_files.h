#pragma once

// Where the sample file named by an oscillator is sought, and reading it.

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

#include "framework/utils/regular_file.h"
#include "instrument/core/sample.h"

namespace varne {
class FileMemo;
}

namespace dobrix {

// Far beyond any drum sample (over 45 minutes of 24-bit stereo at 48 kHz), yet a file that
// could never be meant as one is refused before it is read into memory.
inline constexpr std::size_t kWavFileLimit = 512 * varne::kMiB;

// An absolute path as it is, a relative one joined to `base`; nothing without a base.
std::optional<std::filesystem::path> sample_file_path(
    std::string_view path, const std::optional<std::filesystem::path>& base);

// The sample decoded from the file at `resolved`, named after it; when the file cannot be
// loaded, `old` without frames under the resolved path, or null when that is `old` itself.
// With `failed`, a file that could not be loaded is remembered there and read again only once it
// changed (null then, for callers that try every frame).
std::shared_ptr<const Sample> load_sample_file(const Sample& old,
                                               const std::filesystem::path& resolved,
                                               varne::FileMemo* failed = nullptr);

}  // namespace dobrix
