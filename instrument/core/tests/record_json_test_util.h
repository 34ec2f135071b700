#pragma once

// Helpers of the document tests: read or write one record, and mutate a valid text.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>

#include "instrument/core/json_read.h"
#include "instrument/core/record_json.h"

namespace dobrix::testing {

// The record the text reads as, or nothing when the document fails.
template <typename T>
std::optional<T> read_as(std::string_view text) {
  std::optional<JsonValue> doc = read_json(text);
  if (!doc) return std::nullopt;
  T out{};
  if (!deserialize(*doc, out)) return std::nullopt;
  return out;
}

template <typename T>
std::string written(const T& value) {
  std::string out;
  JsonWriter w(out);
  serialize(w, value);
  return out;
}

// The text with its first `from` replaced by `to`; a mutation that finds nothing to change is a
// fault of the test table.
inline std::string mutated(std::string text, std::string_view from, std::string_view to) {
  std::size_t at = text.find(from);
  if (at == std::string::npos) {
    ADD_FAILURE() << "mutation target not found: " << from;
    return {};
  }
  text.replace(at, from.size(), to);
  return text;
}

// The sound file of Sound::blank(0), written by hand from the format's tables. The folder comes
// from the calling test's source path: this header's own path is relative to the build folder
// when ccache rewrites include paths against its base_dir.
inline std::string golden_sound_file(
    std::source_location caller = std::source_location::current()) {
  std::filesystem::path path =
      std::filesystem::path(caller.file_name()).parent_path() / "data" / "blank_sound_file.json";
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace dobrix::testing
