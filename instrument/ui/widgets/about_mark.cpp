/*
 * Turns PNG bytes into an RGBA image through stb_image and keeps the embedded logo's result in one
 * shared cell. Each check in `decode_png` ends in an empty result, and `Cell::get` stores that
 * too, so a failed decode is not repeated.
 */
#include "instrument/ui/widgets/about_mark.h"

#include <stb/stb_image.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "dobrix_assets_embedded.h"

namespace dobrix::widgets {
namespace {

constexpr std::uint64_t kDecodeLimit = std::uint64_t{64} << 20;

}  // namespace

std::optional<varne::RgbaImage> decode_png(std::string_view bytes) {
  // stb_image takes the length as an `int`, so anything longer must be turned away before the cast
  // below.
  if (bytes.empty() || bytes.size() > static_cast<std::size_t>(INT_MAX)) return std::nullopt;
  const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
  const int length = static_cast<int>(bytes.size());
  int w = 0;
  int h = 0;
  int channels = 0;
  // The size the file declares, before any pixel is decoded.
  if (stbi_info_from_memory(data, length, &w, &h, &channels) == 0 || w <= 0 || h <= 0) {
    return std::nullopt;
  }
  // Widened before multiplying: two `int` sides times 4 stay below 2^64. An image of 4096 × 4096
  // comes to exactly the limit and passes.
  if (static_cast<std::uint64_t>(w) * static_cast<std::uint64_t>(h) * 4 > kDecodeLimit) {
    return std::nullopt;
  }
  int dw = 0;
  int dh = 0;
  const std::unique_ptr<stbi_uc, void (*)(void*)> pixels(
      stbi_load_from_memory(data, length, &dw, &dh, &channels, 4), stbi_image_free);
  // The limit was checked against the declared size, so the decoded size has to match it before
  // the copy relies on `w` and `h`.
  if (!pixels || dw != w || dh != h) return std::nullopt;
  varne::RgbaImage image;
  image.width = static_cast<std::uint32_t>(w);
  image.height = static_cast<std::uint32_t>(h);
  image.pixels.assign(pixels.get(), pixels.get() + static_cast<std::size_t>(w) * h * 4);
  if (!image.well_formed()) return std::nullopt;
  return image;
}

std::optional<varne::RgbaImage> decode_mark() { return decode_png(assets::about_mark_png); }

namespace about_mark {

Cell CELL;

const std::optional<varne::RgbaImage>& Cell::get() {
  std::call_once(once_, [this] { image_ = decode_mark(); });
  return image_;
}

}  // namespace about_mark
}  // namespace dobrix::widgets
