/*
 * Keeps the registered pictures in one list, finds them by name and turns a handle back into a
 * list position. A handle is kFirstHandle plus the entry's index, so entries may only be appended:
 * removing or reordering one would make handles already given out name another picture.
 */
#include "framework/ui/texture_set.h"

#include <cstddef>

namespace varne {
namespace {

// OpenGL names textures with 32-bit numbers, so handles start past them and never meet one.
constexpr std::uint64_t kFirstHandle = std::uint64_t{1} << 32;

}  // namespace

TextureHandle TextureSet::add(std::string_view name, const RgbaImage& image,
                              TextureFilter filter) {
  if (const std::optional<TextureHandle> known = find(name)) return *known;
  const TextureHandle handle{kFirstHandle + entries_.size()};
  entries_.push_back({handle, std::string(name), std::make_shared<const RgbaImage>(image), filter});
  return handle;
}

std::optional<TextureHandle> TextureSet::find(std::string_view name) const {
  for (const TextureEntry& entry : entries_) {
    if (entry.name == name) return entry.handle;
  }
  return std::nullopt;
}

std::optional<std::size_t> TextureSet::index_of(void* texture) const {
  const auto value = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(texture));
  // The first test also keeps the subtraction from wrapping. With three pictures, 2^32 + 2 gives
  // index 2 and 2^32 + 3 gives none.
  if (value < kFirstHandle || value - kFirstHandle >= entries_.size()) return std::nullopt;
  return static_cast<std::size_t>(value - kFirstHandle);
}

}  // namespace varne
