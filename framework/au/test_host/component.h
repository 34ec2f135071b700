#pragma once

#include <filesystem>

#include "framework/au/platform/vau_platform.h"
#include "framework/au/test_host/manifest.h"
#include "framework/utils/fallible.h"

namespace varne::au_host {

// A component library loaded the way a host loads one: resolved at once, its symbols kept to
// itself, and never unloaded (a library with threads and registered classes must not go away
// under them).
struct LoadedComponent {
  Manifest manifest;
  vau_factory_fn factory = nullptr;
  vau_component_description description{};
};

// The codes in the host's form: the first character in the high byte.
std::uint32_t big_endian_code(const std::string& four);
std::string code_text(std::uint32_t big_endian);

Fallible<LoadedComponent> load_component(const std::filesystem::path& bundle);

}  // namespace varne::au_host
