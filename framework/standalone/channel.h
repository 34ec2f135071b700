#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace dobrix::varne_standalone {

// An unbounded queue between threads: senders never wait; the one receiver waits for a value,
// with or without a time limit, and learns when every sender is gone.
template <class T>
class Channel {
  struct Shared {
    std::mutex mutex;
    std::condition_variable ready;
    std::deque<T> items;
    std::size_t senders = 0;
    bool receiver_alive = true;
  };

 public:
  class Sender {
   public:
    Sender(const Sender& other) : shared_(other.shared_) { attach(); }
    Sender& operator=(const Sender& other) {
      if (this != &other) {
        detach();
        shared_ = other.shared_;
        attach();
      }
      return *this;
    }
    ~Sender() { detach(); }

    // False, and the value dropped, when the receiver is gone.
    bool send(T value) const {
      {
        std::lock_guard lock(shared_->mutex);
        if (!shared_->receiver_alive) return false;
        shared_->items.push_back(std::move(value));
      }
      shared_->ready.notify_one();
      return true;
    }

   private:
    friend class Channel;
    explicit Sender(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) { attach(); }
    void attach() {
      std::lock_guard lock(shared_->mutex);
      ++shared_->senders;
    }
    void detach() {
      {
        std::lock_guard lock(shared_->mutex);
        if (--shared_->senders > 0) return;
      }
      shared_->ready.notify_all();
    }

    std::shared_ptr<Shared> shared_;
  };

  enum class RecvStatus { Value, Timeout, Disconnected };

  struct Received {
    RecvStatus status;
    std::optional<T> value;
  };

  class Receiver {
   public:
    Receiver(Receiver&&) noexcept = default;
    Receiver& operator=(Receiver&&) noexcept = default;
    Receiver(const Receiver&) = delete;
    Receiver& operator=(const Receiver&) = delete;
    ~Receiver() {
      if (!shared_) return;
      std::lock_guard lock(shared_->mutex);
      shared_->receiver_alive = false;
      shared_->items.clear();
    }

    // The next value; none once the queue is empty and every sender is gone.
    std::optional<T> recv() {
      std::unique_lock lock(shared_->mutex);
      shared_->ready.wait(lock, [&] { return !shared_->items.empty() || shared_->senders == 0; });
      return take(lock);
    }

    // The next value, waiting at most `timeout` for one.
    Received recv_for(std::chrono::nanoseconds timeout) {
      std::unique_lock lock(shared_->mutex);
      const bool woke = shared_->ready.wait_for(
          lock, timeout, [&] { return !shared_->items.empty() || shared_->senders == 0; });
      if (!woke) return {RecvStatus::Timeout, std::nullopt};
      std::optional<T> value = take(lock);
      return {value ? RecvStatus::Value : RecvStatus::Disconnected, std::move(value)};
    }

   private:
    friend class Channel;
    explicit Receiver(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}
    std::optional<T> take(std::unique_lock<std::mutex>&) {
      if (shared_->items.empty()) return std::nullopt;
      std::optional<T> value(std::move(shared_->items.front()));
      shared_->items.pop_front();
      return value;
    }

    std::shared_ptr<Shared> shared_;
  };

  static std::pair<Sender, Receiver> open() {
    auto shared = std::make_shared<Shared>();
    return {Sender(shared), Receiver(shared)};
  }
};

}  // namespace dobrix::varne_standalone
