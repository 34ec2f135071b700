/*
 * Decodes a PNG through stb_image and copies the result into a vector that PngPixels indexes by
 * row and column.
 */
#include "framework/ui/testing/png_pixels.h"

#include <stb/stb_image.h>

#include <cstddef>
#include <memory>

namespace varne::testing {

Color32 PngPixels::at(int x, int y) const {
  // The point must lie inside the picture. With width 10, (3, 2) starts at byte (2 × 10 + 3) × 4 =
  // 92.
  const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                         static_cast<std::size_t>(x)) * 4;
  return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
}

std::optional<PngPixels> read_png_pixels(const std::filesystem::path& path) {
  int w = 0;
  int h = 0;
  int channels = 0;
  std::unique_ptr<stbi_uc, void (*)(void*)> decoded(stbi_load(path.c_str(), &w, &h, &channels, 4),
                                                    stbi_image_free);
  if (!decoded || w <= 0 || h <= 0) return std::nullopt;
  PngPixels out;
  out.width = w;
  out.height = h;
  out.rgba.assign(decoded.get(), decoded.get() + static_cast<std::size_t>(w) * h * 4);
  return out;
}

}  // namespace varne::testing
