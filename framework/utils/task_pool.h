#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "framework/utils/mpmc_queue.h"
#include "framework/utils/parker.h"

namespace varne {

// A job for the task pool: does the pending work of whoever queued it.
class Drain {
 public:
  virtual ~Drain() = default;
  virtual void drain() = 0;
};

// What the pool and every worker share: the job queue and one parker per worker.
class TaskPoolShared {
 public:
  static constexpr std::size_t kQueueSlots = 4096;

  explicit TaskPoolShared(std::size_t workers);

  // Queues a job and wakes a worker; false when the queue is full. Never locks or allocates, so
  // the audio thread may call it.
  bool push(std::shared_ptr<Drain> job);
  std::optional<std::shared_ptr<Drain>> pop();
  Parker& parker(std::size_t worker);

  // How many workers run; set by the pool while it starts them.
  void set_started(std::size_t started);

 private:
  MpmcQueue<std::shared_ptr<Drain>> queue_;
  std::unique_ptr<Parker[]> parkers_;
  std::size_t parker_count_;
  std::atomic<std::size_t> started_{0};
  std::atomic<std::size_t> next_wake_{0};
};

// Available parallelism minus one, at least one; one when the system cannot tell (none or 0).
std::size_t worker_count(std::optional<std::size_t> parallelism);

// The processors this process may run on, or none when the system cannot tell.
std::optional<std::size_t> available_parallelism();

// Starts the process-wide pool on the first call; later calls do nothing. Any thread, any time.
void warm_pool();

// Whether the pool exists.
bool pool_started();

// The pool's shared state, or null before `warm_pool`.
TaskPoolShared* pool_shared();

// The body of every worker: runs queued jobs, parks for at most a second when there are none.
// Never returns.
[[noreturn]] void worker_loop(std::shared_ptr<TaskPoolShared> shared, std::size_t worker);

// Keeps the loaded image that holds this code in memory for the rest of the process, so that a
// host closing the plug-in cannot unload code that pool workers still run.
void pin_current_module();

}  // namespace varne
