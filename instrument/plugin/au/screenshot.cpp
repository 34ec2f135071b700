/*
 * Draws the editor off screen and saves it as a PNG, behind a single exported C symbol. The export
 * passes its raw arguments to export_screenshot, which checks the path, makes its folder and
 * settles the scale, then renders and saves inside a guard that turns a fault into a return code.
 * The rendering step restores the state into a new runtime and sets the scale before it builds the
 * editor, and that order matters.
 */
#include "instrument/plugin/au/screenshot.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include <utf8.h>

#include "framework/au/au_guard.h"
#include "framework/core/restore_plugin.h"
#include "framework/ui/save_png.h"
#include "framework/ui/screenshot_scale_guard.h"
#include "framework/utils/panic.h"
#include "instrument/plugin/au/runtime_name.h"
#include "instrument/plugin/varne_runtime.h"

namespace dobrix {

varne::EditorScreenshot render_with_state_at_scale(std::optional<std::span<const std::uint8_t>> state,
                                                   double scale) {
  std::unique_ptr<HotShellWrapper> runtime = HotShellWrapper::create();
  if (state) {
    if (varne::RestoreResult failed = varne::restore_plugin(*runtime, *state)) {
      std::fprintf(stderr, "varne: screenshot state restore failed: %s\n",
                   failed->display().c_str());
    }
  }
  // The editor reads the scale when it is built.
  auto guard = varne::ScreenshotScaleGuard::set(scale);
  // Stays empty in three cases: there is no builder, the builder gives a null editor, or the
  // editor gives no picture. All three end in the throw below.
  std::optional<varne::EditorScreenshot> shot;
  if (std::optional<HotShellWrapper::EditorBuilder> builder = HotShellWrapper::editor_builder()) {
    // The editor lives only in this block, so it is destroyed before the scale guard and the
    // runtime whose parameters it was given.
    std::unique_ptr<varne::Editor> editor = (*builder)(runtime->plugin_params());
    if (editor) shot = editor->screenshot(runtime->params());
  }
  if (!shot) {
    throw varne::Panic(std::string(kRuntimeTypeName) +
                       ": the editor's screenshot operation returned nothing");
  }
  return std::move(*shot);
}

std::uint32_t export_screenshot(const std::uint8_t* state, std::size_t state_length,
                                const std::uint8_t* out_path, std::size_t out_path_length,
                                double scale) {
  const std::string text(reinterpret_cast<const char*>(out_path), out_path_length);
  // The iterator stops at the first bad sequence. For the bytes 'a', 0xFF it points at 0xFF, and
  // the message names byte 1, counted from 0.
  auto invalid = utf8::find_invalid(text.begin(), text.end());
  if (invalid != text.end()) {
    std::fprintf(stderr,
                 "[varne] __varne_screenshot: invalid UTF-8 in out_path: invalid UTF-8 sequence at "
                 "byte %zu\n",
                 static_cast<std::size_t>(invalid - text.begin()));
    return 1;
  }
  const std::filesystem::path path(text);
  // A bare "shot.png" has no parent and skips this, while "out/shot.png" makes "out". An error
  // here is dropped because a folder that is still missing shows up when the PNG is written.
  if (path.has_parent_path()) {
    std::error_code ignored;
    std::filesystem::create_directories(path.parent_path(), ignored);
  }
  // The negated test also catches NaN, along with infinity, zero and negative values.
  if (!(std::isfinite(scale) && scale > 0.0)) scale = 2.0;
  std::optional<std::span<const std::uint8_t>> bytes;
  // A length of 0 means no state at all, and the state pointer is then not used, so the defaults
  // are drawn.
  if (state_length != 0) bytes = std::span<const std::uint8_t>(state, state_length);
  // The 2 is what the guard returns when the body faults. Saving runs inside it as well, so a
  // failed write gives the same code as a failed render.
  return varne::au::run_extern_callback_with<std::uint32_t>(
      "screenshot", "render", kRuntimeTypeName, 2, [&] {
        varne::EditorScreenshot image = render_with_state_at_scale(bytes, scale);
        varne::save_png(path, image.rgba, image.width, image.height);
        return std::uint32_t{0};
      });
}

}  // namespace dobrix

// The export's name is reserved in C++: the symbol is given by an assembler label.
extern "C" __attribute__((visibility("default"))) std::uint32_t varne_screenshot_export(
    const std::uint8_t* state, std::size_t state_length, const std::uint8_t* out_path,
    std::size_t out_path_length, double scale) __asm__("__varne_screenshot");

// A function definition cannot carry an assembler label itself, so it takes the one on the
// declaration above.
extern "C" std::uint32_t varne_screenshot_export(const std::uint8_t* state,
                                                 std::size_t state_length,
                                                 const std::uint8_t* out_path,
                                                 std::size_t out_path_length, double scale) {
  return dobrix::export_screenshot(state, state_length, out_path, out_path_length, scale);
}

