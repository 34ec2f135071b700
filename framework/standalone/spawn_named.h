#pragma once

#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "framework/standalone/fallible.h"

namespace dobrix::varne_standalone {

// Starts a thread that names itself before running `body`. None when the system refuses a new
// thread; a name the system refuses does not stop the thread.
std::optional<std::thread> spawn_named(std::string name, std::function<void()> body);

// The same, with the system's reason when it refuses the thread.
Fallible<std::thread> try_spawn_named(std::string name, std::function<void()> body);

}  // namespace dobrix::varne_standalone
