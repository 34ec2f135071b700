#include "instrument/core/write_report.h"

#include <cstdio>
#include <string>

namespace dobrix {

void report_write(const varne::WriteResult& result, std::string_view what) {
  if (result.done()) return;
  const std::string why = result.error.message();
  const std::string line =
      result.written()
          ? "dobrix: saved " + std::string(what) + ", but could not flush its folder: " + why
          : "dobrix: could not save " + std::string(what) + ": " + why;
  // One write per line, so lines from other threads never split it.
  std::fprintf(stderr, "%s\n", line.c_str());
}

}  // namespace dobrix
