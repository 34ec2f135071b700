#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace varne {

// The whole content of a regular file. Paths come from documents, so the file is opened without
// blocking and anything else (a FIFO, a device, a folder), a read error or running out of memory
// gives nothing rather than a hang or a crash.
std::optional<std::vector<uint8_t>> read_regular_file(const std::filesystem::path& path);

}  // namespace varne
