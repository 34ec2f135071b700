#include "framework/ui/native_cursor.h"

#include <mutex>
#include <utility>

namespace varne {
namespace {

// Calls come on the main thread; the lock only keeps a misplaced install from tearing the
// pointer. The sink is shown outside it, so a sink may install another.
std::mutex sink_mutex;
std::shared_ptr<NativeCursor>& sink_cell() {
  static std::shared_ptr<NativeCursor> sink;
  return sink;
}

}  // namespace

void install_native_cursor(std::shared_ptr<NativeCursor> sink) {
  std::lock_guard lock(sink_mutex);
  sink_cell() = std::move(sink);
}

std::shared_ptr<NativeCursor> native_cursor() {
  std::lock_guard lock(sink_mutex);
  return sink_cell();
}

void show_native_cursor(CursorIcon icon) {
  if (std::shared_ptr<NativeCursor> sink = native_cursor()) sink->show(icon);
}

}  // namespace varne
