#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

namespace varne::au_host {

using CommandOptions = std::vector<std::pair<std::string, std::string>>;

// listen [--program P]...: one block, then each program change in a block of its own, while a
// listener prints every event the host hears: "type=T id=0xID thread=NAME".
void command_listen(const std::filesystem::path& bundle, const CommandOptions& options,
                    std::ostream& out);

// view [--seconds S] --png FILE: the editor's view as a host makes it (Cocoa view property, the
// factory class, its container in a window), the main queue run for S seconds (1 by default),
// then the window's picture as a PNG. Prints the container's size "WxH".
void command_view(const std::filesystem::path& bundle, const CommandOptions& options,
                  std::ostream& out);

}  // namespace varne::au_host
