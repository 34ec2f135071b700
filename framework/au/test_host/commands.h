#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace varne::au_host {

// Runs one command line (without the program name), in one of the forms `usage_text` lists;
// "--help" or "-h" anywhere prints that text. Answers the exit status: 0, or 1 after one line on
// `err`.
int run_command(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// The commands and their options, as --help prints them.
extern const char* const usage_text;

}  // namespace varne::au_host
