#pragma once

#include <mutex>
#include <optional>
#include <string_view>

#include "framework/ui/rgba_image.h"

namespace dobrix::widgets {

// A PNG as 8-bit RGBA with straight alpha. None when it does not decode, when it declares more
// than 64 MiB of pixels (checked before decoding), or when it comes out empty or of the wrong
// length.
std::optional<varne::RgbaImage> decode_png(std::string_view bytes);

// The maker's logo embedded in the program (42 × 42).
std::optional<varne::RgbaImage> decode_mark();

namespace about_mark {

// The logo, decoded on first use and kept for the rest of the process; empty when it did not
// decode. Editor frames of any number of contexts share it.
class Cell {
 public:
  const std::optional<varne::RgbaImage>& get();

 private:
  std::once_flag once_;
  std::optional<varne::RgbaImage> image_;
};

extern Cell CELL;

}  // namespace about_mark
}  // namespace dobrix::widgets
