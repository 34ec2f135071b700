#include "instrument/core/settings_file.h"

#include <cstdint>
#include <cstdio>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <system_error>

#include "framework/utils/file_identity.h"
#include "framework/utils/regular_file.h"
#include "framework/utils/replace_file.h"
#include "instrument/core/json_pretty.h"

namespace dobrix {

namespace {

// The state of each settings file whose failed read was last reported, so that the next report
// waits for the file to change. The files are read from the editor's thread and the plug-in's
// start-up thread.
std::mutex g_reported_lock;
std::map<std::filesystem::path, std::optional<varne::FileIdentity>> g_reported;

// True the first time a read of `file` fails in this state of the file.
bool first_report(const std::filesystem::path& file) {
  const std::optional<varne::FileIdentity> now = varne::file_identity(file);
  std::lock_guard lock(g_reported_lock);
  auto [it, fresh] = g_reported.try_emplace(file, now);
  if (fresh) return true;
  if (it->second == now) return false;
  it->second = now;
  return true;
}

void forget_report(const std::filesystem::path& file) {
  std::lock_guard lock(g_reported_lock);
  g_reported.erase(file);
}

// Moves `file` to the first free name of "<file>.unreadable", "<file>.unreadable-2", ...; the
// name it took, or the error.
std::error_code set_aside(const std::filesystem::path& file, std::filesystem::path& kept) {
  for (int n = 1; n < 1000; ++n) {
    kept = file;
    kept += n == 1 ? std::string(".unreadable") : ".unreadable-" + std::to_string(n);
    std::error_code error = varne::rename_unless_taken(file, kept);
    if (error != std::errc::file_exists) return error;
  }
  return std::make_error_code(std::errc::file_exists);
}

// True when `file` is a symbolic link whose target does not exist.
bool dangling_link(const std::filesystem::path& file) {
  std::error_code ec;
  if (!std::filesystem::is_symlink(std::filesystem::symlink_status(file, ec))) return false;
  return std::filesystem::status(file, ec).type() == std::filesystem::file_type::not_found;
}

}  // namespace

bool may_write_after(SettingsRead read) {
  return read != SettingsRead::LeftInPlace && read != SettingsRead::Unread;
}

SettingsRead read_settings_file(const std::filesystem::path& file,
                                varne::FnRef<bool(std::string_view text)> parse,
                                varne::FnRef<void(const std::string& reason)> unread) {
  varne::FileBytes read = varne::read_file_bytes(file, varne::kSettingsFileLimit);
  std::string reason;
  if (!read.error) {
    const std::string_view text(reinterpret_cast<const char*>(read.bytes.data()),
                                read.bytes.size());
    if (parse(text)) {
      forget_report(file);
      return SettingsRead::Parsed;
    }
    reason = "its text does not parse";
  } else {
    std::error_code ec;
    if (std::filesystem::symlink_status(file, ec).type() == std::filesystem::file_type::not_found) {
      forget_report(file);
      return SettingsRead::Missing;
    }
    // Opening or reading failed: the file may be good, and is read again next time. A link to
    // nothing never will be, and is kept aside like a bad file.
    if (!read.bad_file && !dangling_link(file)) {
      if (first_report(file)) unread(*read.error);
      return SettingsRead::Unread;
    }
    reason = *read.error;
  }
  forget_report(file);
  // A rename keeps the very bytes (and costs nothing for a huge file).
  std::filesystem::path kept;
  if (std::error_code error = set_aside(file, kept)) {
    const std::string why = error.message();
    std::fprintf(stderr,
                 "dobrix: could not read %s (%s) nor keep it as %s (%s); left it as it is\n",
                 file.c_str(), reason.c_str(), kept.c_str(), why.c_str());
    return SettingsRead::LeftInPlace;
  }
  std::fprintf(stderr, "dobrix: could not read %s (%s); kept it as %s\n", file.c_str(),
               reason.c_str(), kept.c_str());
  return SettingsRead::SetAside;
}

varne::WriteResult write_settings_file(const std::filesystem::path& file,
                                       const JsonValue& document) {
  const std::optional<std::string> text = pretty_json(document);
  if (!text) return varne::WriteResult::failed(make_error_code(std::errc::illegal_byte_sequence));
  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  if (ec) return varne::WriteResult::failed(ec);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text->data());
  return varne::replace_file(file, std::span(bytes, text->size()), varne::FileMode::exactly(0600));
}

}  // namespace dobrix
