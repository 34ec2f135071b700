#pragma once

#include <atomic>
#include <exception>
#include <mutex>
#include <utility>

namespace varne {

enum class LockStatus { Ok, Busy, Poisoned };

// A mutex around a value that remembers when a holder left through an exception: the value may
// then be half-changed, so later lockers are told so instead of being handed it. An audio
// thread uses `try_lock` and never waits.
template <class T>
class PoisonMutex {
 public:
  // Access to the value while held; `status` says whether it is held at all.
  class Guard {
   public:
    Guard(Guard&& other) noexcept
        : owner_(std::exchange(other.owner_, nullptr)),
          status_(other.status_),
          exceptions_(other.exceptions_) {}
    Guard& operator=(Guard&&) = delete;
    ~Guard() {
      if (!owner_) return;
      if (std::uncaught_exceptions() > exceptions_)
        owner_->poisoned_.store(true, std::memory_order_relaxed);
      owner_->mutex_.unlock();
    }

    LockStatus status() const { return status_; }
    bool ok() const { return status_ == LockStatus::Ok; }
    explicit operator bool() const { return ok(); }
    T& operator*() const { return owner_->value_; }
    T* operator->() const { return &owner_->value_; }

   private:
    friend class PoisonMutex;
    Guard(PoisonMutex* owner, LockStatus status)
        : owner_(owner), status_(status), exceptions_(std::uncaught_exceptions()) {}

    PoisonMutex* owner_;  // set only while held
    LockStatus status_;
    int exceptions_;
  };

  PoisonMutex() = default;
  explicit PoisonMutex(T value) : value_(std::move(value)) {}
  PoisonMutex(const PoisonMutex&) = delete;
  PoisonMutex& operator=(const PoisonMutex&) = delete;

  // Waits for the lock.
  Guard lock() {
    mutex_.lock();
    return held();
  }

  // Never waits.
  Guard try_lock() {
    if (!mutex_.try_lock()) return Guard(nullptr, LockStatus::Busy);
    return held();
  }

  bool poisoned() const { return poisoned_.load(std::memory_order_relaxed); }

 private:
  Guard held() {
    if (poisoned_.load(std::memory_order_relaxed)) {
      mutex_.unlock();
      return Guard(nullptr, LockStatus::Poisoned);
    }
    return Guard(this, LockStatus::Ok);
  }

  std::mutex mutex_;
  std::atomic<bool> poisoned_{false};  // written under the mutex; read anywhere
  T value_{};
};

}  // namespace varne
