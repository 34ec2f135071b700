#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "framework/utils/fallible.h"

namespace varne::au_host {

// What a component bundle declares in Contents/component.json: where its library lies inside the
// bundle, the factory symbol to look up, and its identity.
struct Manifest {
  std::string factory;
  std::string type;
  std::string subtype;
  std::string manufacturer;
  std::uint32_t version = 0;
  std::string library;  // relative to Contents/

  bool operator==(const Manifest&) const = default;
};

// Parses the manifest text; every field must be present with its type, the codes four bytes.
Fallible<Manifest> parse_manifest(const std::string& text);

// Reads <bundle>/Contents/component.json.
Fallible<Manifest> read_manifest(const std::filesystem::path& bundle);

// The library file a manifest names inside its bundle.
std::filesystem::path library_path(const std::filesystem::path& bundle, const Manifest& manifest);

}  // namespace varne::au_host
