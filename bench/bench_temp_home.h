#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "instrument/core/support_dir.h"

namespace dobrix::bench {

// A fresh home folder for the length of a benchmark, so that no user folders are listed.
struct TempHome {
  std::filesystem::path home;
  TempHome() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "dobrix-bench-XXXXXX").string();
    if (mkdtemp(tmpl.data()) == nullptr) std::abort();
    home = tmpl;
    dobrix::set_home_override_for_tests(home);
  }
  ~TempHome() {
    dobrix::set_home_override_for_tests(std::nullopt);
    std::filesystem::remove_all(home);
  }
  TempHome(const TempHome&) = delete;
  TempHome& operator=(const TempHome&) = delete;
};

}  // namespace dobrix::bench
