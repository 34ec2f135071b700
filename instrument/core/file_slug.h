#pragma once

#include <string>
#include <string_view>

namespace dobrix {

// ASCII letters in lower case and digits; every run of other characters (non-ASCII ones
// included) becomes one "-", never at either end; "sound" when nothing is left.
std::string file_slug(std::string_view text);

// The suggested file name of a sound file: "{slug}-dbz.json".
std::string sound_file_name(std::string_view name);

}  // namespace dobrix
