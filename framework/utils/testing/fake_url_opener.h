#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "framework/utils/url_opener.h"

namespace varne::testing {

// Keeps every address it is asked to open, and opens nothing.
class FakeUrlOpener : public UrlOpener {
 public:
  void open(std::string_view url) override { urls.emplace_back(url); }

  std::vector<std::string> urls;
};

}  // namespace varne::testing
