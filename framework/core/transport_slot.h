#pragma once

#include <optional>

#include "framework/core/transport_info.h"
#include "framework/utils/seqlock_record.h"

namespace varne {

// Hands the host's transport from the render thread to the editor without a lock: one writer;
// any number of readers, who never wait.
class TransportSlot {
 public:
  TransportSlot() = default;
  TransportSlot(const TransportSlot&) = delete;
  TransportSlot& operator=(const TransportSlot&) = delete;

  // Render thread only.
  void write(const TransportInfo& info) { record_.write(info); }

  // The last record written; none before the first write, or when 8 tries all met a write.
  std::optional<TransportInfo> read() const { return record_.read(8); }

 private:
  SeqlockRecord<TransportInfo> record_;
};

}  // namespace varne
