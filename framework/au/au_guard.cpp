/*
 * Turns a caught fault into printable text by rethrowing it and matching its type, and writes
 * finished lines to standard error, flushed at once.
 */
#include "framework/au/au_guard.h"

#include <cstdio>
#include <stdexcept>

namespace varne::au {

std::string extract_panic_msg(std::exception_ptr fault) {
  try {
    std::rethrow_exception(fault);
  } catch (const std::exception& e) {
    return e.what();
  } catch (const std::string& text) {
    return text;
  } catch (const char* text) {
    // A null pointer can be thrown too, and std::string must not be built from one.
    return text ? std::string(text) : std::string("<non-string panic payload>");
  } catch (...) {
    return "<non-string panic payload>";
  }
}

void print_line(const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

}  // namespace varne::au
