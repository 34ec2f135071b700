#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "framework/standalone/fallible.h"

namespace dobrix::varne_standalone {

// The name the system shows for a standalone thread. Linux keeps 15 bytes, and the standalone's
// threads share the long prefix "varne-standalone-", so cut alone they all read the same; the
// system gets the prefix as "varne-sa-" and the thread's own word after it. Other names go as they
// are (the naming cuts them).
std::string system_thread_name(std::string_view name);

// Starts a thread that names itself (with its system form) before running `body`. None when the
// system refuses a new thread; a name the system refuses does not stop the thread.
std::optional<std::thread> spawn_named(std::string name, std::function<void()> body);

// The same, with the system's reason when it refuses the thread.
Fallible<std::thread> try_spawn_named(std::string name, std::function<void()> body);

}  // namespace dobrix::varne_standalone
