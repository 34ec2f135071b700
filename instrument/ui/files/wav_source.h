#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <variant>
#include <vector>

namespace dobrix {

// The whole bytes of a WAV file, shared and never changed, as the toolkit hands over a dropped
// file that has no path.
using WavBytes = std::shared_ptr<const std::vector<std::uint8_t>>;

// Where the bytes of a WAV load come from: a file read when needed, or bytes already in memory.
using WavSource = std::variant<std::filesystem::path, WavBytes>;

}  // namespace dobrix
