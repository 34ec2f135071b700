#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

namespace varne {

// 256 meter values that the audio thread writes and editors read, each cell on its own without a
// lock. Meter id 0x1000000 + i names cell i; other ids read as 0.0 and are not written.
class MeterStore {
 public:
  static constexpr std::uint32_t kFirstId = 0x1000000;
  static constexpr std::size_t kCells = 256;

  static std::shared_ptr<MeterStore> create();

  float read(std::uint32_t id) const;
  void write(std::uint32_t id, float value);

 private:
  std::array<std::atomic<float>, kCells> cells_{};
};

}  // namespace varne
