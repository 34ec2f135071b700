/*
 * Replaces the process-wide message handlers of alsa-lib and libjack with functions that drop
 * every message.
 */
#include "framework/standalone/quiet_system_libraries.h"

#include <alsa/asoundlib.h>
#include <jack/jack.h>

#include <mutex>

namespace dobrix::varne_standalone {

namespace {

extern "C" void quiet_alsa(const char*, int, const char*, int, const char*, ...) {}
extern "C" void quiet_jack(const char*) {}

}  // namespace

void silence_system_libraries() {
  static std::once_flag once;
  // Concurrent callers wait here until the handlers are in place; later calls change nothing.
  std::call_once(once, [] {
    snd_lib_error_set_handler(&quiet_alsa);
    jack_set_error_function(&quiet_jack);
    jack_set_info_function(&quiet_jack);
  });
}

}  // namespace dobrix::varne_standalone
