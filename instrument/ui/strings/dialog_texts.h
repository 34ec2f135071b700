#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The messages of the kit and sample dialogs that carry a value.
namespace dobrix::strings {

namespace confirm {
// "{number} already used for {holder}, reassign?": a kit bank number that another kit menu entry
// already holds.
std::string bank_used(std::uint8_t number, std::string_view holder);
}  // namespace confirm

namespace wav_gap {
// The store prompt's question for a sample without a file. A sample that never got a name of its
// own (empty, or exactly "wave") is "This file".
std::string store_line(std::string_view name);
}  // namespace wav_gap

namespace wav_drop {
// "Length: 2.5 s": the seconds with one decimal.
std::string length(float seconds);
// "Load the file into OSC {osc + 1}".
std::string load_into(std::size_t osc);
}  // namespace wav_drop

}  // namespace dobrix::strings
