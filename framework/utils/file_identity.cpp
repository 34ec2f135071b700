/*
 * Takes a file's identity from a single `stat` call and marks it racy when its times are too
 * recent. The moment of taking comes from the system clock, or from a process-wide value that
 * tests set.
 */
#include "framework/utils/file_identity.h"

#include <sys/stat.h>

#include <atomic>

namespace varne {

namespace {

using Clock = std::chrono::system_clock;
// The earliest representable time stands for "use the real clock", so tests cannot fix that one
// moment.
constexpr Clock::rep kRealClock = Clock::time_point::min().time_since_epoch().count();
std::atomic<Clock::rep> g_now_for_tests{kRealClock};

Clock::time_point now() {
  const Clock::rep fixed = g_now_for_tests.load(std::memory_order_relaxed);
  return fixed == kRealClock ? Clock::now() : Clock::time_point(Clock::duration(fixed));
}

Clock::time_point time_of(const timespec& t) {
  return Clock::time_point(std::chrono::duration_cast<Clock::duration>(
      std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec)));
}

}  // namespace

std::optional<FileIdentity> file_identity(const std::filesystem::path& path) {
  // Taken before the file's times, so that a change between the two counts as recent.
  const Clock::time_point taken = now();
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  const Clock::time_point settled = taken - kSettledAfter;
  // Taken at 100 s, a file modified at 98 s is settled and one at 98.5 s is racy; times in the
  // future are racy too.
  const bool racy = time_of(st.st_mtim) > settled || time_of(st.st_ctim) > settled;
  return FileIdentity{st.st_dev,          st.st_ino,          std::uintmax_t(st.st_size),
                      st.st_mtim.tv_sec,  st.st_mtim.tv_nsec, st.st_ctim.tv_sec,
                      st.st_ctim.tv_nsec, racy};
}

void set_identity_clock_for_tests(std::optional<std::chrono::system_clock::time_point> now) {
  g_now_for_tests.store(now ? now->time_since_epoch().count() : kRealClock,
                        std::memory_order_relaxed);
}

}  // namespace varne
