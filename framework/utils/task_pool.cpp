#include "framework/utils/task_pool.h"

#include <dlfcn.h>
#include <sched.h>

#include <chrono>
#include <cstdio>
#include <mutex>
#include <system_error>
#include <thread>

#include "framework/utils/thread_name.h"

namespace varne {

namespace {

constexpr std::chrono::seconds kIdlePark{1};

struct Pool {
  std::vector<std::thread::native_handle_type> workers;
  std::shared_ptr<TaskPoolShared> shared;
};

std::once_flag g_pool_once;
// Made with new and never destroyed: detached workers keep running through process exit, and
// must not meet a pool that static destruction has torn down.
std::atomic<Pool*> g_pool{nullptr};

Pool* create_pool() {
  auto* pool = new Pool;
  std::size_t wanted = worker_count(available_parallelism());
  pool->shared = std::make_shared<TaskPoolShared>(wanted);
  for (std::size_t i = 0; i < wanted; ++i) {
    try {
      std::thread worker(worker_loop, pool->shared, i);
      set_thread_name(worker, "varne-task-pool");
      pool->workers.push_back(worker.native_handle());
      worker.detach();
    } catch (const std::system_error& e) {
      std::fprintf(stderr, "[varne] task-pool worker spawn failed: %s\n",
                   e.code().message().c_str());
      break;
    }
    pool->shared->set_started(pool->workers.size());
  }
  if (!pool->workers.empty()) pin_current_module();
  return pool;
}

}  // namespace

TaskPoolShared::TaskPoolShared(std::size_t workers)
    : queue_(kQueueSlots),
      parkers_(new Parker[workers == 0 ? 1 : workers]),
      parker_count_(workers == 0 ? 1 : workers) {}

bool TaskPoolShared::push(std::shared_ptr<Drain> job) {
  if (!queue_.push(std::move(job))) return false;
  // Waking one worker is enough: it is asleep (and wakes), about to sleep (and returns at once),
  // or busy (and looks at the queue again before it sleeps).
  std::size_t started = started_.load(std::memory_order_acquire);
  if (started > 0) {
    parkers_[next_wake_.fetch_add(1, std::memory_order_relaxed) % started].unpark();
  }
  return true;
}

std::optional<std::shared_ptr<Drain>> TaskPoolShared::pop() { return queue_.pop(); }

Parker& TaskPoolShared::parker(std::size_t worker) { return parkers_[worker % parker_count_]; }

void TaskPoolShared::set_started(std::size_t started) {
  started_.store(started, std::memory_order_release);
}

std::size_t worker_count(std::optional<std::size_t> parallelism) {
  if (!parallelism || *parallelism <= 1) return 1;
  return *parallelism - 1;
}

std::optional<std::size_t> available_parallelism() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof(set), &set) == 0) {
    int count = CPU_COUNT(&set);
    if (count > 0) return static_cast<std::size_t>(count);
  }
  unsigned hint = std::thread::hardware_concurrency();
  if (hint > 0) return hint;
  return std::nullopt;
}

void warm_pool() {
  std::call_once(g_pool_once, [] { g_pool.store(create_pool(), std::memory_order_release); });
}

bool pool_started() { return g_pool.load(std::memory_order_acquire) != nullptr; }

TaskPoolShared* pool_shared() {
  Pool* pool = g_pool.load(std::memory_order_acquire);
  return pool ? pool->shared.get() : nullptr;
}

void worker_loop(std::shared_ptr<TaskPoolShared> shared, std::size_t worker) {
  Parker& parker = shared->parker(worker);
  for (;;) {
    if (auto job = shared->pop()) {
      (*job)->drain();
      continue;  // the reference is released here; a busy queue is drained without sleeping
    }
    parker.park_for(kIdlePark);
  }
}

void pin_current_module() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&pin_current_module), &info) == 0 || !info.dli_fname) return;
  // Only takes a reference to the image already loaded, and marks it never to be unloaded. The
  // handle is kept for the life of the process on purpose; a failure changes nothing.
  dlopen(info.dli_fname, RTLD_NOLOAD | RTLD_NODELETE);
}

}  // namespace varne
