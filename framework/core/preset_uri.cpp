/*
 * Joins and splits preset URIs as plain text. Names are cleaned when a URI is built but taken as
 * they stand when one is parsed, so a caller comparing them must clean its own names first.
 */
#include "framework/core/preset_uri.h"

#include "framework/core/safe_filename.h"

namespace varne {

namespace {
constexpr std::string_view kScheme = "varne-preset://";
}

std::string preset_uri(std::string_view vendor, std::string_view plugin, std::string_view uuid) {
  std::string uri(kScheme);
  uri += safe_filename(vendor);
  uri += '/';
  uri += safe_filename(plugin);
  uri += '/';
  uri += uuid;
  return uri;
}

std::optional<PresetUri> parse_preset_uri(std::string_view text) {
  if (!text.starts_with(kScheme)) return std::nullopt;
  std::string_view rest = text.substr(kScheme.size());
  const std::size_t first = rest.find('/');
  if (first == std::string_view::npos) return std::nullopt;
  const std::size_t second = rest.find('/', first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  // After the scheme, "a/b/c/d" has `first` 1 and `second` 3, giving "a", "b" and the uuid "c/d".
  PresetUri uri{std::string(rest.substr(0, first)),
                std::string(rest.substr(first + 1, second - first - 1)),
                std::string(rest.substr(second + 1))};
  if (uri.vendor.empty() || uri.plugin.empty() || uri.uuid.empty()) return std::nullopt;
  return uri;
}

}  // namespace varne
