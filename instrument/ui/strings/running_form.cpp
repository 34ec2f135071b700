/*
 * Works out the running form by searching paths for bundle extensions. The executable's path is
 * tried first, then that of the loaded image holding this code; if neither decides, the answer is
 * "standalone".
 */
#include "instrument/ui/strings/running_form.h"

#include <dlfcn.h>

#include <array>
#include <filesystem>
#include <system_error>
#include <utility>

#include "framework/utils/unicode_text.h"
#include "instrument/core/lossy_utf8.h"

namespace dobrix::strings::about {
namespace {

// In the order they are tested: ".vst" is part of ".vst3", so the longer one comes first.
constexpr std::array<std::pair<std::string_view, std::string_view>, 7> kBundles = {{
    {".appex", "AUv3"},
    {".component", "AUv2"},
    {".vst3", "VST3"},
    {".clap", "CLAP"},
    {".vst", "VST2"},
    {".lv2", "LV2"},
    {".aaxplugin", "AAX"},
}};

// The running executable's path; empty when it cannot be read.
std::string executable_path() {
  std::error_code ec;
  // The error_code overload reports a failed read here instead of throwing.
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  return lossy_utf8(exe.native());
}

}  // namespace

std::optional<std::string> bundle_mode(std::string_view path) {
  const std::string lower = varne::ascii_lower(path);
  for (const auto& [suffix, form] : kBundles) {
    // Matches anywhere in the path, because the binary usually lies deeper inside the bundle
    // directory.
    if (lower.find(suffix) != std::string::npos) return std::string(form);
  }
  return std::nullopt;
}

std::optional<std::string> image_path_unix() {
  Dl_info info{};
  // The function's own address leads the loader to the image this code was linked into, which in a
  // plug-in is not the host's executable.
  if (dladdr(reinterpret_cast<void*>(&image_path_unix), &info) == 0 || info.dli_fname == nullptr ||
      info.dli_fname[0] == '\0') {
    return std::nullopt;
  }
  return lossy_utf8(info.dli_fname);
}

std::string plugin_mode() {
  // Other forms found in the executable's path are ignored here. An empty optional compares
  // unequal, so an unreadable path moves on to the image.
  if (bundle_mode(executable_path()) == "AUv3") return "AUv3";
  if (const std::optional<std::string> image = image_path_unix()) {
    if (std::optional<std::string> form = bundle_mode(*image)) return *std::move(form);
  }
  return "standalone";
}

}  // namespace dobrix::strings::about
