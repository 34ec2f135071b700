/*
 * Checks a pixel buffer against its stated size, hands it to stb_image_write and answers with a
 * plain bool.
 */
#include "framework/ui/png_file.h"

#include <stb/stb_image_write.h>

#include <limits>

namespace varne {

bool write_png(const std::filesystem::path& path, std::span<const std::uint8_t> rgba,
               std::uint32_t width, std::uint32_t height) {
  // Bounding each side by INT_MAX / 4 = 536870911 keeps the stride, width × 4, within int.
  constexpr std::uint64_t kMaxSide = std::numeric_limits<int>::max() / 4;
  if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide) return false;
  if (rgba.size() != std::uint64_t{width} * height * 4) return false;
  int stride = static_cast<int>(width) * 4;
  return stbi_write_png(path.c_str(), static_cast<int>(width), static_cast<int>(height), 4,
                        rgba.data(), stride) != 0;
}

}  // namespace varne
