/*
 * Passes one error text at a time through a fixed slot to a reporting thread. A post claims the
 * slot by moving it from empty to writing, copies the text in and marks it full; the loop takes
 * the text out, empties the slot and then calls the report.
 */
#include "framework/standalone/error_relay.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "framework/standalone/spawn_named.h"

namespace dobrix::varne_standalone {

ErrorRelay::ErrorRelay(ErrorCallback report) : report_(std::move(report)) {}

ErrorRelay::~ErrorRelay() {
  stop_.store(true, std::memory_order_release);
  parker_.unpark();
  if (thread_.joinable()) thread_.join();
}

std::optional<std::string> ErrorRelay::start() {
  Fallible<std::thread> thread = try_spawn_named("varne-audio-errors", [this] { run(); });
  if (!thread) return thread.error();
  thread_ = std::move(thread).value();
  return std::nullopt;
}

void ErrorRelay::post(std::string_view text) noexcept {
  int expected = kEmpty;
  if (!state_.compare_exchange_strong(expected, kWriting, std::memory_order_acquire)) return;
  length_ = std::min(text.size(), text_.size());
  std::copy_n(text.data(), length_, text_.data());
  state_.store(kFull, std::memory_order_release);
  parker_.unpark();
}

void ErrorRelay::run() {
  while (!stop_.load(std::memory_order_acquire)) {
    parker_.park_for(std::chrono::seconds(1));
    if (state_.load(std::memory_order_acquire) != kFull) continue;
    // Copied before the slot is marked empty, since from then on a post may overwrite the buffer
    // and its length.
    std::string text(text_.data(), length_);
    state_.store(kEmpty, std::memory_order_release);
    if (!silenced_.load(std::memory_order_acquire) && report_) report_(text);
  }
}

}  // namespace dobrix::varne_standalone
