/*
 * Cuts a thread's name to the length Linux accepts, then sets it through pthread_setname_np.
 */
#include "framework/utils/thread_name.h"

#include <pthread.h>

#include <string>

namespace varne {

namespace {

// Longer names would be refused with ERANGE; the terminating null is the sixteenth byte.
constexpr std::size_t kMaxNameBytes = 15;

bool name_native(pthread_t handle, std::string_view name) {
  std::string cut(name.substr(0, kMaxNameBytes));
  return pthread_setname_np(handle, cut.c_str()) == 0;
}

}  // namespace

bool set_thread_name(std::string_view name) { return name_native(pthread_self(), name); }

bool set_thread_name(std::thread& thread, std::string_view name) {
  return name_native(thread.native_handle(), name);
}

}  // namespace varne
