#pragma once

#include <string_view>
#include <thread>

namespace varne {

// Names a thread for debuggers and /proc. Linux keeps at most 15 bytes of a name, so longer names
// are cut when set; code keeps the whole name. Returns whether the system took it: a thread
// that could not be named still runs.
bool set_thread_name(std::string_view name);
bool set_thread_name(std::thread& thread, std::string_view name);

}  // namespace varne
