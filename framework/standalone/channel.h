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
// with or without a time limit, and learns when every sender is gone, or when a closer closed
// the channel.
template <class T>
class Channel {
  struct Shared {
    std::mutex mutex;
    std::condition_variable ready;
    std::deque<T> items;
    std::size_t senders = 0;
    bool receiver_alive = true;
    bool closed = false;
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
        if (!shared_->receiver_alive || shared_->closed) return false;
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

  // Ends the channel from outside, whatever senders remain (a worker whose controllers live for
  // the process's life is ended so at exit): the receiver then gets nothing more, as if every
  // sender were gone, and later values are dropped. It keeps no sender alive.
  class Closer {
   public:
    void close() const {
      {
        std::lock_guard lock(shared_->mutex);
        shared_->closed = true;
        shared_->items.clear();
      }
      shared_->ready.notify_all();
    }

   private:
    friend class Channel;
    explicit Closer(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}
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
      shared_->ready.wait(lock, [&] { return ended() || !shared_->items.empty(); });
      return take(lock);
    }

    // The next value, waiting at most `timeout` for one.
    Received recv_for(std::chrono::nanoseconds timeout) {
      std::unique_lock lock(shared_->mutex);
      const bool woke = shared_->ready.wait_for(lock, timeout,
                                                [&] { return ended() || !shared_->items.empty(); });
      if (!woke) return {RecvStatus::Timeout, std::nullopt};
      std::optional<T> value = take(lock);
      return {value ? RecvStatus::Value : RecvStatus::Disconnected, std::move(value)};
    }

    Closer closer() const { return Closer(shared_); }

   private:
    friend class Channel;
    explicit Receiver(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}
    bool ended() const { return shared_->senders == 0 || shared_->closed; }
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
