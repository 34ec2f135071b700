#pragma once

#include <string>
#include <string_view>

namespace varne {

// Shows a web address in the user's browser, without waiting for it.
class UrlOpener {
 public:
  virtual ~UrlOpener() = default;
  // Starts opening `url`; failures are ignored.
  virtual void open(std::string_view url) = 0;
};

// Opens through the `xdg-open` program found on PATH, started with the argument vector
// {"xdg-open", url}: never through a shell, so nothing in the address is interpreted. Its output
// goes nowhere; the child is reaped on a thread of its own so the caller never waits for it. A
// program that cannot start, or a thread that cannot be made, changes nothing.
class XdgUrlOpener : public UrlOpener {
 public:
  void open(std::string_view url) override;
};

}  // namespace varne
