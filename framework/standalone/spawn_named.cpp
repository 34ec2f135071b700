#include "framework/standalone/spawn_named.h"

#include <system_error>
#include <utility>

#include "framework/utils/thread_name.h"

namespace dobrix::varne_standalone {

std::optional<std::thread> spawn_named(std::string name, std::function<void()> body) {
  try {
    return std::thread([name = std::move(name), body = std::move(body)] {
      varne::set_thread_name(name);
      body();
    });
  } catch (const std::system_error&) {
    return std::nullopt;
  }
}

}  // namespace dobrix::varne_standalone
