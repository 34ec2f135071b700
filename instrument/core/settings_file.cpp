#include "instrument/core/settings_file.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>
#include <system_error>

#include "framework/utils/regular_file.h"
#include "framework/utils/replace_file.h"

namespace dobrix {

SettingsRead read_settings_file(const std::filesystem::path& file,
                                varne::FnRef<bool(std::string_view text)> parse) {
  varne::FileBytes read = varne::read_file_bytes(file, varne::kSettingsFileLimit);
  std::string reason;
  if (!read.error) {
    const std::string_view text(reinterpret_cast<const char*>(read.bytes.data()),
                                read.bytes.size());
    if (parse(text)) return SettingsRead::Parsed;
    reason = "its text does not parse";
  } else {
    std::error_code ec;
    if (!std::filesystem::exists(std::filesystem::symlink_status(file, ec))) {
      return SettingsRead::Missing;
    }
    reason = *read.error;
  }
  // A rename keeps the very bytes (and costs nothing for a huge file), and replaces an older
  // kept file in one step.
  std::filesystem::path kept = file;
  kept += ".unreadable";
  if (std::rename(file.c_str(), kept.c_str()) != 0) {
    const int error = errno;
    std::fprintf(stderr, "dobrix: could not read %s (%s) nor keep it as %s (%s); left it as it is\n",
                 file.c_str(), reason.c_str(), kept.c_str(), std::strerror(error));
    return SettingsRead::LeftInPlace;
  }
  std::fprintf(stderr, "dobrix: could not read %s (%s); kept it as %s\n", file.c_str(),
               reason.c_str(), kept.c_str());
  return SettingsRead::SetAside;
}

std::error_code write_settings_file(const std::filesystem::path& file, std::string_view text) {
  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  if (ec) return ec;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  return varne::replace_file(file, std::span(bytes, text.size()), varne::FileMode::exactly(0600));
}

}  // namespace dobrix
