/*
 * Parses a decimal window id and sends that window one client message over an X connection opened
 * and closed within the call.
 */
#include "instrument/plugin/program/tests/x11/close_request.h"

#include <X11/Xlib.h>

#include <cstdlib>

namespace dobrix::testing {

bool ask_window_to_close(const std::string& window) {
  char* end = nullptr;
  const unsigned long id = std::strtoul(window.c_str(), &end, 10);
  // Empty text also leaves `end` at the terminator, so it needs its own test; "12ab" stops at 'a'.
  if (window.empty() || *end != '\0') return false;
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return false;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = id;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // With no event mask, the server delivers the event to the client that created the window.
  const bool sent = XSendEvent(display, id, False, NoEventMask, &event) != 0;
  XSync(display, False);
  XCloseDisplay(display);
  return sent;
}

}  // namespace dobrix::testing
