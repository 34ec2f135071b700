#pragma once

// Helpers of the document tests: read or write one record, and mutate a valid text.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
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

// A file of the tests' data folder, whole. The folder is named by the build, not found from
// __FILE__: a header's __FILE__ is relative where the compiler cache rewrites include paths.
inline std::string test_data_file(const std::string& name) {
  std::ifstream in(std::filesystem::path(DOBRIX_CORE_TEST_DATA) / name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The sound file of Sound::blank(0), written by hand from the format's tables.
inline std::string golden_sound_file() { return test_data_file("blank_sound_file.json"); }

}  // namespace dobrix::testing
