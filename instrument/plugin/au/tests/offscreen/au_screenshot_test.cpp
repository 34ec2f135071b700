/*
 * Renders the editor to PNG files through the exported screenshot function and checks its return
 * code, its messages on standard error and the files. The code is 0 for a written picture, 1 for a
 * path that is not valid UTF-8 and 2 for a failed write. Pictures are compared with one another
 * rather than with stored references, so the renderer must give the same output for the same
 * input. The fixture skips a test when no offscreen GL context can be created.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "framework/core/preset_file.h"
#include "framework/core/state_envelope.h"
#include "framework/ui/gui/backing_scale.h"
#include "framework/ui/offscreen_gl.h"
#include "framework/ui/testing/png_chunks.h"
#include "framework/ui/testing/png_pixels.h"
#include "instrument/core/patch.h"
#include "instrument/plugin/au/screenshot.h"
#include "instrument/plugin/dobrix_info.h"
#include "instrument/plugin/tests/temp_home.h"
#include "instrument/ui/library/factory_kits.h"

// The asm label binds this declaration to the exact symbol name, whatever name the compiler would
// otherwise give it. State and path travel as pointer and length, so neither needs a terminator.
extern "C" std::uint32_t varne_screenshot_export(const std::uint8_t* state,
                                                 std::size_t state_length,
                                                 const std::uint8_t* out_path,
                                                 std::size_t out_path_length, double scale)
    __asm__("__varne_screenshot");

namespace dobrix {
namespace {

class AuScreenshot : public TempHomeTest {
 protected:
  void SetUp() override {
    TempHomeTest::SetUp();
    // Removed before the context is tried, so that the probe and the renders run without an X
    // display.
    unsetenv("DISPLAY");
    std::string error;
    // The context is dropped at once; only whether it could be created matters here.
    if (!varne::OffscreenGl::create(&error)) GTEST_SKIP() << "no EGL display opens: " << error;
    out_ = std::filesystem::path(DOBRIX_AU_TEST_OUTPUT_DIR) / "au_screenshot";
  }

  // An empty state vector passes length 0, which the tests use to ask for the default picture.
  std::uint32_t shoot(const std::vector<std::uint8_t>& state, const std::string& path,
                      double scale) {
    return varne_screenshot_export(state.data(), state.size(),
                                   reinterpret_cast<const std::uint8_t*>(path.data()),
                                   path.size(), scale);
  }

  static std::vector<std::uint8_t> file_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  std::filesystem::path out_;
};

TEST_F(AuScreenshot, AnInvalidPathAnswersOneAndWritesNothing) {
  // The byte 0xFF cannot occur in UTF-8, so decoding stops at the first byte, which is the
  // position named in the message.
  const std::uint8_t bad[] = {0xFF, 0xFE};
  ::testing::internal::CaptureStderr();
  std::uint32_t code = varne_screenshot_export(nullptr, 0, bad, sizeof bad, 2.0);
  std::string printed = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(code, 1u);
  EXPECT_EQ(printed,
            "[varne] __varne_screenshot: invalid UTF-8 in out_path: invalid UTF-8 sequence at "
            "byte 0\n");
}

TEST_F(AuScreenshot, DefaultsInANewFolderAtScaleTwoWithThePhysicalSize) {
  // Clears what an earlier run left, so the call has to create both missing folder levels itself.
  std::filesystem::remove_all(out_ / "new");
  const std::filesystem::path path = out_ / "new" / "deeper" / "defaults.png";
  EXPECT_EQ(shoot({}, path.string(), std::numeric_limits<double>::quiet_NaN()), 0u);
  std::optional<varne::testing::PngHeaderFields> header = varne::testing::read_png_header(path);
  ASSERT_TRUE(header);
  // The editor's opening size in a fresh home, times 2.0.
  EXPECT_EQ(header->width, 2838u);
  // Both numbers are twice the size at scale 1.0: 1419 * 2 = 2838 and 935 * 2 = 1870.
  EXPECT_EQ(header->height, 1870u);
  EXPECT_EQ(header->colour_type, 6);
  // PNG gives the density in pixels per metre when the unit is 1. 5669 * 0.0254 is about 144
  // pixels per inch, twice 72, in line with the scale of 2.0.
  EXPECT_EQ(header->phys_x, 5669u);
  EXPECT_EQ(header->phys_y, 5669u);
  EXPECT_EQ(header->phys_unit, 1);
  EXPECT_FALSE(varne::override_scale()) << "the override is cleared again";

  // Any scale that is not finite and positive renders at 2.0: the same file.
  const std::filesystem::path zero = out_ / "scale_zero.png";
  const std::filesystem::path negative = out_ / "scale_negative.png";
  EXPECT_EQ(shoot({}, zero.string(), 0.0), 0u);
  EXPECT_EQ(shoot({}, negative.string(), -1.0), 0u);
  // Whole files are compared, so this also requires that nothing varying between runs, such as a
  // time stamp, is written into them.
  EXPECT_EQ(file_bytes(zero), file_bytes(negative));
  EXPECT_EQ(file_bytes(zero), file_bytes(path));
}

TEST_F(AuScreenshot, APresetFileAndItsBareEnvelopeGiveTheSamePicture) {
  const Patch kit = kits::basics_patch(3);
  const std::string json = Patch::to_json(kit);
  const std::vector<std::uint8_t> blob(json.begin(), json.end());
  // The hash is derived from the plugin's own info, so that the envelope is accepted as state of
  // this plugin. The kit's JSON is the content that should show in the picture.
  const std::vector<std::uint8_t> envelope = varne::serialize_state(
      varne::state::shared_plugin_state_hash(dobrix_info()), {}, {}, blob, blob);
  varne::PresetMeta meta;
  meta.name = "Basics";
  // Wraps the very same envelope bytes, so any difference between the two pictures would come from
  // how the preset wrapper is unpacked.
  const std::vector<std::uint8_t> preset = varne::write_preset_file(meta, envelope);

  const std::filesystem::path bare = out_ / "bare_envelope.png";
  const std::filesystem::path wrapped = out_ / "preset_file.png";
  const std::filesystem::path defaults = out_ / "scale_one_defaults.png";
  EXPECT_EQ(shoot(envelope, bare.string(), 1.0), 0u);
  EXPECT_EQ(shoot(preset, wrapped.string(), 1.0), 0u);
  // Taken at the same scale as the other two; otherwise the pixel buffers would differ in size and
  // the inequality below would prove nothing.
  EXPECT_EQ(shoot({}, defaults.string(), 1.0), 0u);
  std::optional<varne::testing::PngPixels> a = varne::testing::read_png_pixels(bare);
  std::optional<varne::testing::PngPixels> b = varne::testing::read_png_pixels(wrapped);
  std::optional<varne::testing::PngPixels> c = varne::testing::read_png_pixels(defaults);
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(a->width, 1419);
  EXPECT_EQ(a->rgba, b->rgba);
  // Needed beside the equality above, which would also hold if both states were ignored and the
  // defaults drawn twice.
  EXPECT_NE(a->rgba, c->rgba) << "the restored kit shows, not the defaults";

  // Bytes that are neither: reported, and the defaults are shown.
  const std::filesystem::path junk = out_ / "junk_state.png";
  ::testing::internal::CaptureStderr();
  // A state that cannot be restored is not fatal: the code is still 0, and only the message and
  // the default picture reveal it.
  EXPECT_EQ(shoot({'j', 'u', 'n', 'k'}, junk.string(), 1.0), 0u);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "varne: screenshot state restore failed: state envelope is invalid\n");
  std::optional<varne::testing::PngPixels> d = varne::testing::read_png_pixels(junk);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->rgba, c->rgba);
}

TEST_F(AuScreenshot, AFolderAtTheOutPathAnswersTwoWithTheFault) {
  const std::filesystem::path folder = out_ / "a_folder.png";
  // A directory at the target makes opening the file for writing fail, while the path itself is
  // valid UTF-8 and so gets past the check that answers 1.
  std::filesystem::create_directories(folder);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(shoot({}, folder.string(), 1.0), 2u);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "[varne screenshot] panic in render for dobrix::__varne_runtime::__HotShellWrapper: "
            "Failed to create " + folder.string() + ": Is a directory\n");
  // The scale override must be cleared on the failure path too, or later renders in this process
  // would inherit it.
  EXPECT_FALSE(varne::override_scale());
}

}  // namespace
}  // namespace dobrix
