#pragma once

#include <optional>
#include <string>
#include <string_view>

// Which form of the program runs: the standalone application or a plug-in format, told from the
// paths of the executable and of the image that holds the editor's code.
namespace dobrix::strings::about {

// "AUv3" when the executable lies in an application extension bundle, else the form of the
// editor's image (`bundle_mode`), else "standalone".
std::string plugin_mode();

// The form a path names, by the first of ".appex" (AUv3), ".component" (AUv2), ".vst3" (VST3),
// ".clap" (CLAP), ".vst" (VST2), ".lv2" (LV2) and ".aaxplugin" (AAX) that the lower-cased path
// contains; none when it has none of them.
std::optional<std::string> bundle_mode(std::string_view path);

// The file of the loaded image that holds this code, by the dynamic loader's address lookup
// (non-UTF-8 bytes replaced); none when the lookup fails or names no file.
std::optional<std::string> image_path_unix();

}  // namespace dobrix::strings::about
