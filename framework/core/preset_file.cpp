/*
 * Writes and reads the preset file format: magic, version, the length and text of the metadata,
 * then the length and bytes of the plug-in state. Numbers are little-endian and the metadata is
 * lines of key=value. Reading checks each length against the bytes present before using it and
 * answers none for a malformed file. `parse_sections` leaves the state as a view into the input,
 * and `parse_preset_file` copies it.
 */
#include "framework/core/preset_file.h"

#include <utf8.h>

#include <cstring>
#include <string>
#include <string_view>

#include "framework/utils/little_endian.h"

namespace varne {

namespace {

constexpr std::uint8_t kPresetMagic[4] = {'V', 'N', 'P', 'S'};
constexpr std::uint32_t kPresetMagicWord = 0x53504E56;  // "VNPS" read as little-endian
constexpr std::uint32_t kPresetVersion = 1;

std::string without(std::string_view text, std::string_view dropped) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (dropped.find(c) == std::string_view::npos) out.push_back(c);
  }
  return out;
}

// One "key=value\n" line; values never hold a line break, so each line stays one entry.
void push_meta_line(std::string& text, std::string_view key, std::string_view value) {
  text += key;
  text += '=';
  text += without(value, "\r\n");
  text += '\n';
}

// Splits at the first '=', so "name=a=b" gives the name "a=b". Lines without '=' and unknown keys
// are skipped, and a repeated key replaces the earlier value.
void read_meta_line(PresetMeta& meta, std::string_view line) {
  const std::size_t eq = line.find('=');
  if (eq == std::string_view::npos) return;
  const std::string_view key = line.substr(0, eq);
  const std::string_view value = line.substr(eq + 1);
  if (key == "uuid") {
    meta.uuid = value;
  } else if (key == "name") {
    meta.name = value;
  } else if (key == "category") {
    meta.category = value;
  } else if (key == "author") {
    meta.author = value;
  } else if (key == "comment") {
    meta.comment = value;
  } else if (key == "tags") {
    meta.tags.clear();
    std::size_t start = 0;
    // Empty tags are skipped: "a,,b" gives "a" and "b". The last piece sets `start` to one past
    // the size, which ends the loop.
    while (start <= value.size()) {
      std::size_t comma = value.find(',', start);
      if (comma == std::string_view::npos) comma = value.size();
      if (comma > start) meta.tags.emplace_back(value.substr(start, comma - start));
      start = comma + 1;
    }
  } else if (key == "default") {
    meta.is_default = value == "1";
  }
}

PresetMeta read_meta(std::string_view text) {
  PresetMeta meta;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t newline = text.find('\n', start);
    std::string_view line;
    if (newline == std::string_view::npos) {
      line = text.substr(start);
      start = text.size();
    } else {
      line = text.substr(start, newline - start);
      // Accepts lines ended by "\r\n" as well.
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      start = newline + 1;
    }
    read_meta_line(meta, line);
  }
  return meta;
}

}  // namespace

std::vector<std::uint8_t> write_preset_file(const PresetMeta& meta,
                                            std::span<const std::uint8_t> state) {
  std::string text;
  const std::pair<std::string_view, const std::string*> fields[] = {
      {"uuid", &meta.uuid},     {"name", &meta.name},       {"category", &meta.category},
      {"author", &meta.author}, {"comment", &meta.comment},
  };
  for (const auto& [key, value] : fields) {
    if (!value->empty()) push_meta_line(text, key, *value);
  }
  std::string tags;
  for (std::size_t i = 0; i < meta.tags.size(); ++i) {
    if (i > 0) tags += ',';
    // The comma separates tags, so one inside a tag is removed; otherwise "a,b" would be read back
    // as two tags.
    tags += without(meta.tags[i], ",");
  }
  if (!tags.empty()) push_meta_line(text, "tags", tags);
  if (meta.is_default) text += "default=1\n";

  std::vector<std::uint8_t> out;
  // 20 is the fixed part: magic, version and metadata length of 4 bytes each, and a state length
  // of 8.
  out.reserve(20 + text.size() + state.size());
  put_le<std::uint32_t>(out, kPresetMagicWord);
  put_le<std::uint32_t>(out, kPresetVersion);
  put_le<std::uint32_t>(out, static_cast<std::uint32_t>(text.size()));
  out.insert(out.end(), text.begin(), text.end());
  put_le<std::uint64_t>(out, state.size());
  out.insert(out.end(), state.begin(), state.end());
  return out;
}

std::optional<PresetSections> parse_sections(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 12) return std::nullopt;
  if (std::memcmp(bytes.data(), kPresetMagic, 4) != 0) return std::nullopt;
  if (get_le<std::uint32_t>(bytes, 4) != kPresetVersion) return std::nullopt;
  // Widened to 64 bits so that adding 20 to the largest 32-bit length cannot wrap.
  const std::uint64_t meta_len = get_le<std::uint32_t>(bytes, 8);
  if (bytes.size() < meta_len + 20) return std::nullopt;
  const auto* meta_begin = reinterpret_cast<const char*>(bytes.data() + 12);
  const std::string_view text(meta_begin, meta_len);
  if (!utf8::is_valid(text.begin(), text.end())) return std::nullopt;
  const std::uint64_t state_len = get_le<std::uint64_t>(bytes, 12 + meta_len);
  // Compares by subtraction, because adding to a huge `state_len` could wrap. The check above
  // ensures that the subtraction does not go below zero. Bytes after the state are ignored.
  if (state_len > bytes.size() - (meta_len + 20)) return std::nullopt;
  return PresetSections{read_meta(text), bytes.subspan(meta_len + 20, state_len)};
}

std::optional<PresetFile> parse_preset_file(std::span<const std::uint8_t> bytes) {
  std::optional<PresetSections> sections = parse_sections(bytes);
  if (!sections) return std::nullopt;
  // The state is copied so that the result stays valid after the input bytes are gone.
  return PresetFile{std::move(sections->meta),
                    std::vector<std::uint8_t>(sections->state.begin(), sections->state.end())};
}

}  // namespace varne
