#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <utility>

namespace varne {

// The scale factor (device pixels per logical point) an editor, its window handler and its
// screenshot path share. Copies of the handle see one value, read and written whole as 64 bits.
// It never holds a value that is not finite and positive.
class EditorScale {
 public:
  // Holds `value` when it is finite and positive, else 1.0.
  explicit EditorScale(double value);

  // Stores a finite positive value; anything else is ignored with a warning.
  void set(double value);
  double get() const;
  float get_f32() const { return static_cast<float>(get()); }
  // Compares the value as f32 with `last_applied` (a NaN counts as a change); on a change stores
  // it there. Returns whether it changed, and the value.
  std::pair<bool, float> take_change(float& last_applied) const;

 private:
  std::shared_ptr<std::atomic<std::uint64_t>> bits_;
};

}  // namespace varne
