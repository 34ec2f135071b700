#pragma once

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>
#include <string>
#include <string_view>
#include <utility>

namespace varne::au {

// The text of a caught fault: an exception's what(), a thrown string, else
// "<non-string panic payload>".
std::string extract_panic_msg(std::exception_ptr fault);

// Writes one whole line to standard error.
void print_line(const std::string& line);

// Runs one host-facing callback body so that no fault crosses into the host: a fault prints
// "[varne {tag}] panic in {operation} for {type}: {message}" and answers `fallback`. Running out
// of memory ends the process, as everywhere in the library.
template <class Result, class Body>
Result run_extern_callback_with(std::string_view tag, std::string_view operation,
                                std::string_view type_name, Result fallback, Body&& body) noexcept {
  try {
    return std::forward<Body>(body)();
  } catch (const std::bad_alloc&) {
    std::abort();
  } catch (...) {
    try {
      print_line("[varne " + std::string(tag) + "] panic in " + std::string(operation) + " for " +
                 std::string(type_name) + ": " + extract_panic_msg(std::current_exception()) +
                 "\n");
    } catch (...) {
      std::abort();  // no memory left even for the line
    }
    return fallback;
  }
}

// The same for bodies without a result.
template <class Body>
void run_extern_callback(std::string_view tag, std::string_view operation,
                         std::string_view type_name, Body&& body) noexcept {
  run_extern_callback_with(tag, operation, type_name, 0, [&] {
    std::forward<Body>(body)();
    return 0;
  });
}

}  // namespace varne::au
