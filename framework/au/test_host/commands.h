#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace varne::au_host {

// Runs one command line (without the program name):
//   --bundle DIR info
//   --bundle DIR render [--rate HZ] [--block FRAMES] [--note N@FRAME[:VELOCITY]]...
//                       [--program P] [--seconds S] --out FILE.wav
//   --bundle DIR params [--set ID=VALUE | --get ID]...
//   --bundle DIR state-save [--program P | --set ID=VALUE]... --out FILE
//   --bundle DIR state-load --in FILE [--get ID]...
//   --bundle DIR presets [--select N]
// Ids are decimal or 0x-prefixed hexadecimal. Options run in the order given. Answers the exit
// status: 0, or 1 after one line on `err`.
int run_command(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace varne::au_host
