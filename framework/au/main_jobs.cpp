/*
 * Posts jobs to the main queue, each tied to an instance's alive flag.
 */
#include "framework/au/main_jobs.h"

#include <algorithm>
#include <limits>
#include <mutex>

#include "framework/au/platform/vau_platform.h"

namespace varne::au {
namespace {

struct MainJob {
  std::shared_ptr<AliveFlag> alive;
  MainJobFn fn;
  void* context;
};

void run_main_job(void* raw) {
  // Takes ownership of the job. It is declared before the lock and so destroyed after it: the job
  // may hold the last reference to the flag whose mutex is locked.
  std::unique_ptr<MainJob> job(static_cast<MainJob*>(raw));
  std::lock_guard lock(job->alive->mutex);
  if (job->alive->alive) job->fn(job->context);
}

}  // namespace

void on_main_queue(std::shared_ptr<AliveFlag> alive, void* context, std::uint64_t delay_ns,
                   MainJobFn job) {
  auto* posted = new MainJob{std::move(alive), job, context};
  if (delay_ns == 0) {
    vau_main_post(&run_main_job, posted);
    return;
  }
  constexpr auto kLongest = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  vau_main_post_after(std::min(delay_ns, kLongest), &run_main_job, posted);
}

bool is_main_thread() { return vau_is_main_thread(); }

}  // namespace varne::au
