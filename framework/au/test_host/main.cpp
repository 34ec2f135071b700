// A small Audio Unit host for tests and for trying a component bundle from the shell.

#include <iostream>
#include <string>
#include <vector>

#include "framework/au/test_host/commands.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return varne::au_host::run_command(args, std::cout, std::cerr);
}
