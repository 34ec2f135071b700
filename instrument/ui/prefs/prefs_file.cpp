/*
 * Reads and writes one named JSON file in the support folder and turns failures into lines on
 * stderr. A read passes through folder, bytes, blank check, parse and the caller's record reader,
 * and stops at the first step that fails. Both directions answer false without a folder before
 * they touch the disk.
 */
#include "instrument/ui/prefs/prefs_file.h"

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "framework/utils/regular_file.h"
#include "instrument/core/json_read.h"
#include "instrument/core/settings_file.h"
#include "instrument/core/support_dir.h"
#include "instrument/core/write_report.h"

namespace dobrix::prefs {

namespace {

void complain(std::string_view verb, std::string_view what, std::string_view why) {
  const std::string line =
      "dobrix: could not " + std::string(verb) + " " + std::string(what) + ": " + std::string(why);
  // One write per line, so lines from other threads never split it.
  std::fprintf(stderr, "%s\n", line.c_str());
}

bool blank(std::string_view text) {
  return text.find_first_not_of(" \t\n\r\f\v") == std::string_view::npos;
}

// The error_code overload keeps status from throwing. A path that runs through a plain file also
// counts as not found.
bool missing(const std::filesystem::path& file) {
  std::error_code ec;
  return std::filesystem::status(file, ec).type() == std::filesystem::file_type::not_found;
}

}  // namespace

bool read_prefs(std::string_view name, std::string_view what, varne::FnRef<bool(JsonNode)> read) {
  std::optional<std::filesystem::path> dir = support_dir();
  if (!dir) return false;
  const std::filesystem::path file = *dir / name;
  varne::FileBytes bytes = varne::read_file_bytes(file, varne::kSettingsFileLimit);
  if (bytes.error) {
    // Asked only after the read has failed: an absent file is normal and stays silent, any other
    // cause is printed.
    if (!missing(file)) complain("read", what, *bytes.error);
    return false;
  }
  // The view borrows the buffer, so the bytes must outlive the parse.
  const std::string_view text(reinterpret_cast<const char*>(bytes.bytes.data()),
                              bytes.bytes.size());
  if (blank(text)) return false;
  std::string error;
  std::optional<JsonDoc> document = read_json_doc(text, &error);
  if (!document) {
    complain("read", what, error);
    return false;
  }
  // The root is handed over while the document is still in scope.
  if (!read(document->root())) {
    complain("read", what, "a value has the wrong type or lies out of range");
    return false;
  }
  return true;
}

bool save_prefs(std::string_view name, std::string_view what, const JsonValue& document) {
  std::optional<std::filesystem::path> dir = support_dir();
  if (!dir) return false;
  const varne::WriteResult written = write_settings_file(*dir / name, document);
  report_write(written, what);
  return written.written();
}

}  // namespace dobrix::prefs
