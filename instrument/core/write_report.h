#pragma once

#include <string_view>

#include "framework/utils/replace_file.h"

namespace dobrix {

// One line on stderr for a write that did not end well: "dobrix: could not save {what}: {why}"
// when nothing was written, and "dobrix: saved {what}, but could not flush its folder: {why}"
// when the file is in place and only its folder's flush failed. Nothing for a write done.
void report_write(const varne::WriteResult& result, std::string_view what);

}  // namespace dobrix
