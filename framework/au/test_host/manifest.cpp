/*
 * Reads a bundle's JSON manifest into a Manifest and checks it on the way, so later code can use
 * the fields without testing them again. read_manifest loads the text and hands it to
 * parse_manifest, which stops at the first problem and reports it as a failure instead of
 * throwing. Keys it does not look for are ignored.
 */
#include "framework/au/test_host/manifest.h"

#include <fstream>
#include <limits>
#include <sstream>

#include <nlohmann/json.hpp>

namespace varne::au_host {

namespace {

Fallible<std::string> text_field(const nlohmann::json& doc, const char* key) {
  const auto it = doc.find(key);
  if (it == doc.end() || !it->is_string()) {
    return Fallible<std::string>::failure(std::string("manifest: no text \"") + key + "\"");
  }
  return it->get<std::string>();
}

}  // namespace

Fallible<Manifest> parse_manifest(const std::string& text) {
  // The manifest is six flat fields: the plain parser is enough, no document model is needed.
  const nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
  // Parsing runs with exceptions off, so a syntax error arrives as a discarded value. Valid JSON
  // of another kind, such as an array, is refused here too.
  if (doc.is_discarded() || !doc.is_object()) {
    return Fallible<Manifest>::failure("manifest: not a JSON object");
  }
  Manifest m;
  const std::pair<const char*, std::string*> texts[] = {
      {"factory", &m.factory}, {"type", &m.type},       {"subtype", &m.subtype},
      {"manufacturer", &m.manufacturer}, {"library", &m.library},
  };
  for (const auto& [key, out] : texts) {
    Fallible<std::string> value = text_field(doc, key);
    if (!value) return Fallible<Manifest>::failure(value.error());
    *out = std::move(value).value();
  }
  // Each code must fill exactly the four bytes of a 32-bit value. The size counts bytes, not
  // characters, so a non-ASCII letter in UTF-8 takes more than one.
  for (const std::string* code : {&m.type, &m.subtype, &m.manufacturer}) {
    if (code->size() != 4) return Fallible<Manifest>::failure("manifest: a code is not 4 bytes");
  }
  // Negative, fractional and quoted versions fail the unsigned test. The value is compared at 64
  // bits before narrowing, so 4294967296 is refused rather than wrapping to 0.
  const auto version = doc.find("version");
  if (version == doc.end() || !version->is_number_unsigned() ||
      version->get<std::uint64_t>() > std::numeric_limits<std::uint32_t>::max()) {
    return Fallible<Manifest>::failure("manifest: no version number");
  }
  m.version = version->get<std::uint32_t>();
  return m;
}

Fallible<Manifest> read_manifest(const std::filesystem::path& bundle) {
  const std::filesystem::path path = bundle / "Contents" / "component.json";
  std::ifstream in(path, std::ios::binary);
  if (!in) return Fallible<Manifest>::failure("cannot read " + path.string());
  std::ostringstream text;
  text << in.rdbuf();
  return parse_manifest(text.str());
}

std::filesystem::path library_path(const std::filesystem::path& bundle, const Manifest& manifest) {
  return bundle / "Contents" / manifest.library;
}

}  // namespace varne::au_host
