#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/ui/rgba_image.h"

namespace varne {

// How a texture is sampled between its pixels.
enum class TextureFilter : std::uint8_t { Linear, Nearest };

// A picture the user interface draws, as painters take it (`Painter::image`). It is a plain number
// above every OpenGL texture name; a renderer puts its own texture in its place when it paints.
struct TextureHandle {
  std::uint64_t value = 0;

  void* texture_id() const { return reinterpret_cast<void*>(static_cast<std::uintptr_t>(value)); }
  bool operator==(const TextureHandle&) const = default;
};

// One registered picture.
struct TextureEntry {
  TextureHandle handle;
  std::string name;
  std::shared_ptr<const RgbaImage> image;
  TextureFilter filter = TextureFilter::Linear;
};

// The pictures of one toolkit context, each registered once under its name and kept as long as
// the context. Renderers upload them before they paint.
class TextureSet {
 public:
  // The handle of `name`: a new one holding a copy of `image` the first time, the same one (the
  // image and filter given now ignored) after that.
  TextureHandle add(std::string_view name, const RgbaImage& image, TextureFilter filter);
  std::optional<TextureHandle> find(std::string_view name) const;
  // In the order they were added.
  const std::vector<TextureEntry>& entries() const { return entries_; }
  // Whether `texture` (as a draw command carries it) is one of the handles; none when not.
  std::optional<std::size_t> index_of(void* texture) const;

 private:
  std::vector<TextureEntry> entries_;
};

}  // namespace varne
