#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "framework/standalone/audio_layer.h"
#include "framework/utils/parker.h"

namespace dobrix::varne_standalone {

// Carries a running stream's errors from the thread that meets them to a thread of the relay's
// own, which reports them. The device layer meets errors on the real-time audio thread and on
// the audio server's client threads, where the report (a printed line) must not run.
class ErrorRelay {
 public:
  // Longer texts are cut; the device layer's texts are one short line.
  static constexpr std::size_t kCapacity = 512;

  explicit ErrorRelay(ErrorCallback report);
  ~ErrorRelay();
  ErrorRelay(const ErrorRelay&) = delete;
  ErrorRelay& operator=(const ErrorRelay&) = delete;

  // Starts the reporting thread; the system's reason when it cannot.
  std::optional<std::string> start();

  // Any thread, also the audio thread: neither allocates nor blocks. While an earlier text
  // waits to be reported, a later one is dropped: the first error says what went wrong.
  void post(std::string_view text) noexcept;

  // From now on nothing is reported (the stream is being closed on purpose).
  void silence() noexcept { silenced_.store(true, std::memory_order_release); }

 private:
  enum State : int { kEmpty, kWriting, kFull };

  void run();

  ErrorCallback report_;
  std::array<char, kCapacity> text_{};
  std::size_t length_ = 0;
  std::atomic<int> state_{kEmpty};
  std::atomic<bool> silenced_{false};
  std::atomic<bool> stop_{false};
  varne::Parker parker_;
  std::thread thread_;
};

}  // namespace dobrix::varne_standalone
