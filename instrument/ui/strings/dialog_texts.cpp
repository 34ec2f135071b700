/*
 * Builds the dialog sentences that contain a number or a name.
 */
#include "instrument/ui/strings/dialog_texts.h"

#include <cstddef>
#include <cstdio>

#include "instrument/ui/strings/print.h"

namespace dobrix::strings {

namespace confirm {

std::string bank_used(std::uint8_t number, std::string_view holder) {
  // The holder is joined on outside `print`, so a long name is not cut at 127 bytes.
  return print("%u already used for ", static_cast<unsigned>(number)) + std::string(holder) +
         ", reassign?";
}

}  // namespace confirm

namespace wav_gap {

std::string store_line(std::string_view name) {
  // The match is exact and case-sensitive: "Wave" and "waves" are kept as names.
  const std::string_view subject = name.empty() || name == "wave" ? "This file" : name;
  return std::string(subject) + " has to be saved somewhere before it can be recalled.";
}

}  // namespace wav_gap

namespace wav_drop {

std::string length(float seconds) {
  return print("Length: %.1f s", static_cast<double>(seconds));
}

// `osc` counts from 0, so 0 reads "OSC 1".
std::string load_into(std::size_t osc) { return print("Load the file into OSC %zu", osc + 1); }

}  // namespace wav_drop

}  // namespace dobrix::strings
