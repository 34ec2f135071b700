/*
 * Hands each message to one process-wide sink, under a mutex that also covers replacing it.
 */
#include "framework/utils/log.h"

#include <mutex>
#include <utility>

namespace varne::log {
namespace {

struct Facade {
  std::mutex mutex;
  Sink sink;
};

Facade& facade() {
  // Never destroyed: threads may still log while the process exits.
  static Facade* instance = new Facade;
  return *instance;
}

void emit(Level level, std::string_view target, std::string_view text) {
  Facade& f = facade();
  // Held while the sink runs, so a sink must not log or call set_sink itself: its thread would
  // lock this mutex twice.
  std::lock_guard lock(f.mutex);
  if (f.sink) f.sink(level, target, text);
}

}  // namespace

void warn(std::string_view target, std::string_view text) { emit(Level::Warn, target, text); }

void error(std::string_view target, std::string_view text) { emit(Level::Error, target, text); }

Sink set_sink(Sink sink) {
  Facade& f = facade();
  std::lock_guard lock(f.mutex);
  return std::exchange(f.sink, std::move(sink));
}

}  // namespace varne::log
