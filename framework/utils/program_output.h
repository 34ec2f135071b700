#pragma once

#include <optional>
#include <string>
#include <vector>

namespace varne {

// How a program run for its printed answer ended.
struct ProgramOutput {
  std::optional<std::string> spawn_error;  // set when the program could not be started
  int exit_status = -1;                    // its exit code; -1 when it did not exit normally
  std::string out;                         // everything it wrote to its standard output
};

// Runs `argv` (argv[0] looked up on PATH) with an argument vector, never through a shell, its
// standard input from /dev/null and its standard error discarded (a toolkit's warnings are not
// ours to show), and waits for it to end.
ProgramOutput capture_program(const std::vector<std::string>& argv);

}  // namespace varne
