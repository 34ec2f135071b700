// The main queue: jobs and repeating timers that run on the process's main thread when it drains
// the queue, with a clock that tests can replace.

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <limits>
#include <mutex>
#include <vector>

#include "framework/au/platform/vau_platform.h"

struct vau_timer {
  std::uint64_t interval_ns;
  std::uint64_t next_due_ns;
  vau_timer_fn tick;
  void* context;
  vau_job_fn dispose;
  std::atomic<bool> invalidated{false};  // may be set from any thread
};

namespace {

struct Job {
  std::uint64_t due_ns;
  std::uint64_t sequence;  // posting order, which keeps each thread's jobs in order
  vau_job_fn run;
  void* context;
};

struct Clock {
  vau_clock_fn fn = nullptr;
  void* context = nullptr;
};

// Made once and never destroyed: a thread may still post while the process exits.
struct MainQueue {
  std::mutex lock;
  std::vector<Job> jobs;
  std::vector<vau_timer*> timers;
  std::uint64_t next_sequence = 0;
  Clock clock;
};

MainQueue& queue() {
  static auto* q = new MainQueue;
  return *q;
}

std::uint64_t monotonic_ns() {
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count());
}

std::uint64_t add_saturating(std::uint64_t a, std::uint64_t b) {
  return b > std::numeric_limits<std::uint64_t>::max() - a ? std::numeric_limits<std::uint64_t>::max()
                                                           : a + b;
}

void post(std::uint64_t delay_ns, vau_job_fn job, void* context) {
  if (!job) return;
  const std::uint64_t due = add_saturating(vau_now_ns(), delay_ns);
  MainQueue& q = queue();
  std::lock_guard guard(q.lock);
  q.jobs.push_back(Job{due, q.next_sequence++, job, context});
}

}  // namespace

extern "C" {

uint64_t vau_now_ns(void) {
  MainQueue& q = queue();
  Clock clock;
  {
    std::lock_guard guard(q.lock);
    clock = q.clock;
  }
  return clock.fn ? clock.fn(clock.context) : monotonic_ns();
}

void vau_set_clock(vau_clock_fn clock, void* context) {
  MainQueue& q = queue();
  std::lock_guard guard(q.lock);
  q.clock = Clock{clock, clock ? context : nullptr};
}

void vau_main_post(vau_job_fn job, void* context) { post(0, job, context); }

void vau_main_post_after(uint64_t delay_ns, vau_job_fn job, void* context) {
  post(delay_ns, job, context);
}

size_t vau_main_drain(void) {
  if (!vau_is_main_thread()) return 0;
  MainQueue& q = queue();
  const std::uint64_t now = vau_now_ns();
  std::vector<Job> due;
  std::vector<vau_timer*> timers;
  {
    std::lock_guard guard(q.lock);
    // Timers invalidated before this drain are gone now.
    std::erase_if(q.timers, [](vau_timer* t) {
      if (!t->invalidated) return false;
      delete t;
      return true;
    });
    auto split = std::stable_partition(q.jobs.begin(), q.jobs.end(),
                                       [now](const Job& j) { return j.due_ns > now; });
    due.assign(split, q.jobs.end());
    q.jobs.erase(split, q.jobs.end());
    timers = q.timers;
  }
  // Due jobs run by due time, then by posting order; jobs they post wait for the next drain.
  std::sort(due.begin(), due.end(), [](const Job& a, const Job& b) {
    return a.due_ns != b.due_ns ? a.due_ns < b.due_ns : a.sequence < b.sequence;
  });
  std::size_t ran = 0;
  for (const Job& job : due) {
    job.run(job.context);
    ++ran;
  }
  for (vau_timer* timer : timers) {
    if (timer->invalidated || timer->next_due_ns > now) continue;
    // A late drain fires once and skips the missed ticks, keeping the timer's phase.
    const std::uint64_t late = now - timer->next_due_ns;
    timer->next_due_ns = add_saturating(
        timer->next_due_ns, (late / timer->interval_ns + 1) * timer->interval_ns);
    timer->tick(timer, timer->context);
    ++ran;
  }
  return ran;
}

vau_timer* vau_timer_start(uint64_t interval_ns, vau_timer_fn tick, void* context,
                           vau_job_fn dispose) {
  if (!tick || interval_ns == 0) return nullptr;
  auto* timer = new vau_timer{interval_ns, add_saturating(vau_now_ns(), interval_ns), tick,
                              context, dispose};
  MainQueue& q = queue();
  std::lock_guard guard(q.lock);
  q.timers.push_back(timer);
  return timer;
}

void vau_timer_invalidate(vau_timer* timer) {
  if (!timer) return;
  {
    MainQueue& q = queue();
    std::lock_guard guard(q.lock);
    if (timer->invalidated) return;
    timer->invalidated = true;
  }
  if (timer->dispose) timer->dispose(timer->context);
}

bool vau_is_main_thread(void) { return vau_thread_id() == static_cast<uint64_t>(::getpid()); }

uint64_t vau_thread_id(void) { return static_cast<uint64_t>(::syscall(SYS_gettid)); }

}  // extern "C"
