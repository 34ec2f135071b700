/*
 * Streams RGBA rows through libpng into a stdio file and turns each way of failing into a Panic.
 * The work is split in two: save_png owns the file and throws, while png_sink_write runs libpng
 * and only returns a stage. PngSink carries the open file in and the error text out, so no C++
 * exception has to pass through libpng's C frames.
 */
#include "framework/ui/save_png.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>
#include <system_error>

#include "framework/utils/panic.h"

namespace varne {
namespace {

// What the libpng callbacks see. libpng reports errors by a long jump, which must not cross C++
// objects with destructors: the stages below hold only plain data.
struct PngSink {
  std::FILE* file = nullptr;
  char message[256] = {};
};

// Must not return to libpng: it copies the text, cut to 255 characters, then jumps to the setjmp
// in png_sink_write.
void png_sink_error(png_structp png, png_const_charp text) {
  auto* sink = static_cast<PngSink*>(png_get_error_ptr(png));
  std::snprintf(sink->message, sizeof sink->message, "%s", text != nullptr ? text : "");
  png_longjmp(png, 1);
}

void png_sink_warning(png_structp, png_const_charp) {}

enum class PngStage { Done, Header, Data };

// Writes the file; answers the stage that failed, or Done.
PngStage png_sink_write(PngSink& sink, const std::uint8_t* rgba, std::uint32_t width,
                        std::uint32_t height) {
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, &sink, &png_sink_error, &png_sink_warning);
  if (png == nullptr) {
    std::snprintf(sink.message, sizeof sink.message, "out of memory");
    return PngStage::Header;
  }
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    std::snprintf(sink.message, sizeof sink.message, "out of memory");
    return PngStage::Header;
  }
  // Volatile because it changes between setjmp and longjmp; a plain local would have an
  // indeterminate value after the jump.
  volatile PngStage stage = PngStage::Header;
  // Zero on the direct call; a libpng error lands here a second time with 1.
  if (setjmp(png_jmpbuf(png)) != 0) {
    png_destroy_write_struct(&png, &info);
    return stage;
  }
  png_init_io(png, sink.file);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_pHYs(png, info, kScreenshotPixelsPerMetre, kScreenshotPixelsPerMetre,
               PNG_RESOLUTION_METER);
  png_write_info(png, info);
  // The header is out, so an error from here on is reported as a data failure.
  stage = PngStage::Data;
  const std::size_t stride = std::size_t{width} * 4;
  for (std::uint32_t y = 0; y < height; ++y) png_write_row(png, rgba + y * stride);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return PngStage::Done;
}

}  // namespace

void save_png(const std::filesystem::path& path, std::span<const std::uint8_t> rgba,
              std::uint32_t width, std::uint32_t height) {
  // Checked before fopen, so a mismatched buffer leaves an existing file untouched.
  if (rgba.size() != std::size_t{width} * height * 4) {
    throw Panic("Failed to write PNG header: " + std::to_string(rgba.size()) +
                " pixel bytes for " + std::to_string(width) + "x" + std::to_string(height));
  }
  PngSink sink;
  sink.file = std::fopen(path.c_str(), "wb");
  if (sink.file == nullptr) {
    throw Panic("Failed to create " + path.string() + ": " +
                std::error_code(errno, std::system_category()).message());
  }
  PngStage failed = png_sink_write(sink, rgba.data(), width, height);
  // Closed before any throw below, so the handle is not leaked. The result matters, as fclose
  // flushes buffered bytes and can fail after every row seemed written.
  bool closed = std::fclose(sink.file) == 0;
  if (failed == PngStage::Header) {
    throw Panic(std::string("Failed to write PNG header: ") + sink.message);
  }
  if (failed == PngStage::Data) throw Panic(std::string("Failed to write PNG data: ") + sink.message);
  if (!closed) {
    throw Panic("Failed to write PNG data: " +
                std::error_code(errno, std::system_category()).message());
  }
}

}  // namespace varne
