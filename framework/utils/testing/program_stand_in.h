#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace varne::testing {

// A stand-in for a program the code starts by name (`zenity`, `xdg-open`), written into the given
// (existing) folder, which goes first on PATH while the object lives. The script records its
// arguments, one per NUL-terminated record, then runs the body given to `script` with `shell`.
class ProgramStandIn {
 public:
  ProgramStandIn(std::filesystem::path dir, std::string program)
      : dir_(std::move(dir)), program_(std::move(program)) {
    const char* path = getenv("PATH");
    old_path_ = path ? path : "";
    setenv("PATH", (dir_.string() + ":" + old_path_).c_str(), 1);
  }
  ~ProgramStandIn() { setenv("PATH", old_path_.c_str(), 1); }
  ProgramStandIn(const ProgramStandIn&) = delete;
  ProgramStandIn& operator=(const ProgramStandIn&) = delete;

  // (/bin/sh, dash, unblocks every signal as it starts; bash keeps the mask it was started with
  // and passes it on.)
  void script(const std::string& body, const std::string& shell = "/bin/sh") const {
    const std::filesystem::path file = dir_ / program_;
    std::ofstream(file) << "#!" << shell << "\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done > '"
                        << (dir_ / "args").string() << "'\n"
                        << body << '\n';
    std::filesystem::permissions(file, std::filesystem::perms::owner_all);
  }

  // The arguments of the latest run.
  std::vector<std::string> recorded_args() const {
    std::ifstream in(dir_ / "args", std::ios::binary);
    std::vector<std::string> args;
    for (std::string arg; std::getline(in, arg, '\0');) args.push_back(arg);
    return args;
  }

 private:
  std::filesystem::path dir_;
  std::string program_;
  std::string old_path_;
};

}  // namespace varne::testing
