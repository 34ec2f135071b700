#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <variant>

namespace varne {

// The plain range of a parameter and its mapping to the normalized 0..1 that hosts see.
class ParamRange {
 public:
  struct Linear {
    double min;
    double max;
    bool operator==(const Linear&) const = default;
  };
  struct Logarithmic {
    double min;
    double max;
    bool operator==(const Logarithmic&) const = default;
  };
  // Normalized = t^power over the linear position t.
  struct Skewed {
    double min;
    double max;
    double power;
    bool operator==(const Skewed&) const = default;
  };
  // Skewed on each side of `center`, which maps to 0.5.
  struct SymmetricSkew {
    double min;
    double max;
    double power;
    double center;
    bool operator==(const SymmetricSkew&) const = default;
  };
  struct Integer {
    std::int64_t min;
    std::int64_t max;
    bool operator==(const Integer&) const = default;
  };
  // Values 0 to count - 1.
  struct Enumerated {
    std::uint64_t count;
    bool operator==(const Enumerated&) const = default;
  };
  // The inner range read from the other end. Owns its inner range; copies copy it.
  class Reversed {
   public:
    explicit Reversed(ParamRange inner);
    Reversed(const Reversed& other);
    Reversed(Reversed&&) noexcept;
    Reversed& operator=(const Reversed& other);
    Reversed& operator=(Reversed&&) noexcept;
    ~Reversed();

    const ParamRange& inner() const { return *inner_; }
    bool operator==(const Reversed& other) const;

   private:
    std::unique_ptr<ParamRange> inner_;
  };

  using Kind =
      std::variant<Linear, Logarithmic, Skewed, SymmetricSkew, Integer, Enumerated, Reversed>;

  // A range is any one of its kinds.
  ParamRange(Linear r) : kind_(r) {}               // NOLINT(google-explicit-constructor)
  ParamRange(Logarithmic r) : kind_(r) {}          // NOLINT(google-explicit-constructor)
  ParamRange(Skewed r) : kind_(r) {}               // NOLINT(google-explicit-constructor)
  ParamRange(SymmetricSkew r) : kind_(r) {}        // NOLINT(google-explicit-constructor)
  ParamRange(Integer r) : kind_(r) {}              // NOLINT(google-explicit-constructor)
  ParamRange(Enumerated r) : kind_(r) {}           // NOLINT(google-explicit-constructor)
  ParamRange(Reversed r) : kind_(std::move(r)) {}  // NOLINT(google-explicit-constructor)

  const Kind& kind() const { return kind_; }

  // Plain bounds; a reversed range gives its inner bounds, not swapped.
  double min() const;
  double max() const;
  // Plain value to 0..1; NaN gives 0.
  double normalize(double plain) const;
  // 0..1 (clamped; NaN gives 0) to a plain value.
  double denormalize(double normalized) const;
  // Steps between the ends that hosts show: 0 for a continuous range; an integer range's span
  // (0 when reversed ends, at most 4294967295); an enumeration's choices less one.
  std::uint32_t step_count() const;

  bool operator==(const ParamRange& other) const { return kind_ == other.kind_; }

 private:
  Kind kind_;
};

// Rounds half away from zero to a whole number.
double round_half_away(double x);

}  // namespace varne
