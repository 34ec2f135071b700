/*
 * Turns a bundle on disk into a factory function and the numeric description a unit is opened
 * with. load_component reads the manifest first, because it names both the library to open and the
 * symbol to look up in it. Each step that fails ends the load with a message, so a returned
 * component has a non-null factory.
 */
#include "framework/au/test_host/component.h"

#include <dlfcn.h>

namespace varne::au_host {

// Shifts each byte in from the right, so "aufx" becomes 0x61756678. The unsigned cast keeps a byte
// above 0x7F from sign-extending over the bytes before it.
std::uint32_t big_endian_code(const std::string& four) {
  std::uint32_t value = 0;
  for (char c : four) value = value << 8 | static_cast<unsigned char>(c);
  return value;
}

std::string code_text(std::uint32_t big_endian) {
  std::string text(4, ' ');
  for (int i = 0; i < 4; ++i) text[i] = static_cast<char>(big_endian >> (24 - 8 * i) & 0xFF);
  return text;
}

Fallible<LoadedComponent> load_component(const std::filesystem::path& bundle) {
  Fallible<Manifest> manifest = read_manifest(bundle);
  if (!manifest) return Fallible<LoadedComponent>::failure(manifest.error());
  LoadedComponent component;
  component.manifest = std::move(manifest).value();
  const std::string path = library_path(bundle, component.manifest).string();
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (!handle) {
    const char* why = dlerror();
    return Fallible<LoadedComponent>::failure("cannot load " + path + ": " +
                                              (why ? why : "unknown error"));
  }
  void* symbol = dlsym(handle, component.manifest.factory.c_str());
  if (!symbol) {
    return Fallible<LoadedComponent>::failure("no factory " + component.manifest.factory + " in " +
                                              path);
  }
  component.factory = reinterpret_cast<vau_factory_fn>(symbol);
  component.description = vau_component_description{
      big_endian_code(component.manifest.type), big_endian_code(component.manifest.subtype),
      big_endian_code(component.manifest.manufacturer), 0, 0};
  return component;
}

}  // namespace varne::au_host
