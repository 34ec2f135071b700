/*
 * Starts named threads: the name is shortened and set on the new thread just before its body runs,
 * and a refused start comes back as a value instead of an exception.
 */
#include "framework/standalone/spawn_named.h"

#include <system_error>
#include <utility>

#include "framework/utils/thread_name.h"

namespace dobrix::varne_standalone {

std::string system_thread_name(std::string_view name) {
  constexpr std::string_view kPrefix = "varne-standalone-";
  constexpr std::string_view kShort = "varne-sa-";
  if (!name.starts_with(kPrefix)) return std::string(name);
  // "varne-standalone-midi" becomes "varne-sa-midi", 13 bytes; the nine-byte prefix leaves six of
  // the 15 for the word.
  return std::string(kShort) + std::string(name.substr(kPrefix.size()));
}

Fallible<std::thread> try_spawn_named(std::string name, std::function<void()> body) {
  try {
    return std::thread([name = std::move(name), body = std::move(body)] {
      varne::set_thread_name(system_thread_name(name));
      body();
    });
  } catch (const std::system_error& e) {
    // Only a refused start lands here; an exception out of body is thrown on the new thread,
    // outside this try.
    return Fallible<std::thread>::failure(e.what());
  }
}

std::optional<std::thread> spawn_named(std::string name, std::function<void()> body) {
  Fallible<std::thread> thread = try_spawn_named(std::move(name), std::move(body));
  if (!thread) return std::nullopt;
  return std::move(thread).value();
}

}  // namespace dobrix::varne_standalone
