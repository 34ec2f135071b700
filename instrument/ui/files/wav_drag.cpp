/*
 * Watches the file being dragged and glances at its length on a detached thread, so the caller
 * does not wait for the disk. Each change of path raises a generation number under the lock, and a
 * glance stores its answer only if its number is still current.
 */
#include "instrument/ui/files/wav_drag.h"

#include <atomic>
#include <new>
#include <system_error>
#include <thread>

#include "framework/utils/thread_name.h"
#include "instrument/ui/files/wav_intake.h"

namespace dobrix {
namespace {

std::atomic<void (*)(const std::filesystem::path&)> g_glance_hook{nullptr};

}  // namespace

void WavDrag::note(const std::filesystem::path& path) {
  std::uint64_t generation = 0;
  {
    auto watched = watch.lock();
    if (!watched || watched->path == path) return;
    generation = ++watched->generation;
    watched->path = path;
    watched->phase = DragPhase::Pending;
  }
  try {
    // The thread holds a shared pointer to this object, so the object must already be owned by
    // one. It starts after the lock is released, and glances without it.
    std::thread([self = shared_from_this(), path, generation] {
      varne::set_thread_name("dobrix-wav-peek");
      if (auto hook = g_glance_hook.load()) hook(path);
      const std::optional<float> seconds = files::glance_wav(path);
      auto watched = self->watch.lock();
      if (!watched || watched->generation != generation) return;  // a stale answer
      watched->phase = seconds ? DragPhase::Glanced : DragPhase::Unusable;
      watched->seconds = seconds.value_or(0.0f);
    }).detach();
  } catch (const std::system_error&) {
    // No thread started, so without this the phase would stay Pending; a newer note is left alone.
    if (auto watched = watch.lock(); watched && watched->generation == generation)
      watched->phase = DragPhase::Unusable;
  } catch (const std::bad_alloc&) {
    if (auto watched = watch.lock(); watched && watched->generation == generation)
      watched->phase = DragPhase::Unusable;
  }
}

void WavDrag::clear() {
  auto watched = watch.lock();
  if (!watched || (watched->path.empty() && watched->phase == DragPhase::Idle)) return;
  // Makes a glance still under way stale.
  ++watched->generation;
  watched->path.clear();
  watched->phase = DragPhase::Idle;
}

DragReading WavDrag::phase(const std::filesystem::path& path) {
  auto watched = watch.lock();
  if (!watched || watched->path != path) return {DragPhase::Pending, 0.0f};
  return {watched->phase, watched->seconds};
}

namespace files {
void set_glance_hook_for_tests(void (*hook)(const std::filesystem::path&)) {
  g_glance_hook.store(hook);
}
}  // namespace files

}  // namespace dobrix
