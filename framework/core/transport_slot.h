#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <type_traits>

#include "framework/core/transport_info.h"

namespace varne {

// Hands the host's transport from the render thread to the editor without a lock: a sequence
// lock over the record's eight 64-bit words. One writer; any number of readers, who never wait.
// The words are atomics because a plain copy that races a write is undefined, even when the
// sequence check would throw the torn copy away.
class TransportSlot {
 public:
  TransportSlot() = default;
  TransportSlot(const TransportSlot&) = delete;
  TransportSlot& operator=(const TransportSlot&) = delete;

  // Render thread only.
  void write(const TransportInfo& info);

  // The last record written; none before the first write, or when 8 tries all met a write.
  std::optional<TransportInfo> read() const;

 private:
  static constexpr std::size_t kWords = sizeof(TransportInfo) / sizeof(std::uint64_t);
  static_assert(kWords * sizeof(std::uint64_t) == sizeof(TransportInfo));
  static_assert(std::is_trivially_copyable_v<TransportInfo>);

  std::atomic<std::uint64_t> sequence_{0};  // odd while a write is under way; 0: never written
  std::array<std::atomic<std::uint64_t>, kWords> words_{};
};

}  // namespace varne
