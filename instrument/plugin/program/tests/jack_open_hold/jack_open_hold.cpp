// Holds, for the end-to-end tests, the first open of the client named DOBRIX_OPEN_HOLD_CLIENT
// after libjack has opened it: the shim then creates the file DOBRIX_OPEN_HOLD_FILE and returns the
// client to the program only DOBRIX_OPEN_HOLD_MS milliseconds later, a server's open that a busy
// machine draws out. Loaded with LD_PRELOAD into a program that links libjack; the call goes on to
// libjack's own jack_client_open.

#include <dlfcn.h>
#include <fcntl.h>
#include <jack/jack.h>
#include <unistd.h>

#include <atomic>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

using Open = jack_client_t* (*)(const char*, jack_options_t, jack_status_t*, ...);

std::atomic<bool> held{false};

void pause_for(long milliseconds) {
  timespec left{milliseconds / 1000, (milliseconds % 1000) * 1000000};
  while (nanosleep(&left, &left) != 0) {
  }
}

}  // namespace

extern "C" jack_client_t* jack_client_open(const char* name, jack_options_t options,
                                           jack_status_t* status, ...) {
  static const Open real = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "jack_client_open"));
  // The arguments libjack reads after `status`, in its order, for the options that take one.
  const char* more[3] = {nullptr, nullptr, nullptr};
  va_list args;
  va_start(args, status);
  int count = 0;
  for (const int option : {JackServerName, JackLoadName, JackLoadInit}) {
    if (options & option) more[count++] = va_arg(args, const char*);
  }
  va_end(args);
  jack_client_t* client = real(name, options, status, more[0], more[1], more[2]);

  const char* client_name = std::getenv("DOBRIX_OPEN_HOLD_CLIENT");
  const char* file = std::getenv("DOBRIX_OPEN_HOLD_FILE");
  const char* wait = std::getenv("DOBRIX_OPEN_HOLD_MS");
  if (!client || !client_name || !file || !wait || std::strcmp(name, client_name) != 0 ||
      held.exchange(true)) {
    return client;
  }
  const int fd = ::open(file, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd >= 0) ::close(fd);
  pause_for(std::atol(wait));
  return client;
}
