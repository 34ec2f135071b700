/*
 * Maps plain parameter values to the normalized 0..1 scale and back, with one formula per range
 * kind, picked by std::visit on the stored variant. normalize and denormalize are written as
 * inverses, so a change to a curve in one needs the matching change in the other; integer and
 * enumerated ranges also round on the way back. A reversed range holds another range on the heap
 * and flips the normalized side, leaving the plain bounds and step count as the inner range gives
 * them.
 */
#include "framework/params/param_range.h"

#include <algorithm>
#include <cmath>

namespace varne {

namespace {

// Joins several lambdas into one visitor. An exact match wins over the generic `auto` lambda,
// which therefore takes just the kinds not named.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

// Into [0, 1]; NaN stays NaN.
double clamp01(double v) { return v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v); }

double normalize_linear(double x, double min, double max) {
  // Equal bounds would divide by zero. Bounds in descending order still work: 2 in 10..0 gives -8
  // / -10 = 0.8.
  if (max == min) return 0.0;
  return clamp01((x - min) / (max - min));
}

}  // namespace

// The added constant is the largest double below 0.5. With 0.5 itself, an x of 0.49999999999999994
// would sum to 1.0 and come out as 1 instead of 0; 2.5 still reaches 3 because the sum itself
// rounds up.
double round_half_away(double x) { return std::trunc(x + std::copysign(0.49999999999999994, x)); }

ParamRange::Reversed::Reversed(ParamRange inner)
    : inner_(std::make_unique<ParamRange>(std::move(inner))) {}
ParamRange::Reversed::Reversed(const Reversed& other)
    : inner_(std::make_unique<ParamRange>(*other.inner_)) {}
// Leaves the source without an inner range; after that it may only be destroyed or assigned to.
ParamRange::Reversed::Reversed(Reversed&&) noexcept = default;
ParamRange::Reversed& ParamRange::Reversed::operator=(const Reversed& other) {
  // The copy is complete before the old inner range is freed, so `other` may even lie inside it.
  if (this != &other) inner_ = std::make_unique<ParamRange>(*other.inner_);
  return *this;
}
ParamRange::Reversed& ParamRange::Reversed::operator=(Reversed&&) noexcept = default;
ParamRange::Reversed::~Reversed() = default;
bool ParamRange::Reversed::operator==(const Reversed& other) const {
  return *inner_ == *other.inner_;
}

double ParamRange::min() const {
  return std::visit(Overloaded{
                        [](const Integer& r) { return static_cast<double>(r.min); },
                        [](const Enumerated&) { return 0.0; },
                        [](const Reversed& r) { return r.inner().min(); },
                        [](const auto& r) { return r.min; },
                    },
                    kind_);
}

std::uint32_t ParamRange::step_count() const {
  static constexpr std::uint64_t kMost = 0xFFFFFFFFull;
  return std::visit(
      Overloaded{
          [](const Integer& r) -> std::uint32_t {
            if (r.max <= r.min) return 0;
            // The span of two signed 64-bit values always fits an unsigned one.
            const std::uint64_t span =
                static_cast<std::uint64_t>(r.max) - static_cast<std::uint64_t>(r.min);
            // Unsigned subtraction wraps to the true span: -8..0 gives 8. Larger spans are capped,
            // as the cast alone would keep just the low 32 bits.
            return static_cast<std::uint32_t>(std::min(span, kMost));
          },
          [](const Enumerated& r) -> std::uint32_t {
            return r.count == 0 ? 0 : static_cast<std::uint32_t>(std::min(r.count - 1, kMost));
          },
          [](const Reversed& r) { return r.inner().step_count(); },
          [](const auto&) -> std::uint32_t { return 0; },
      },
      kind_);
}

double ParamRange::max() const {
  return std::visit(
      Overloaded{
          [](const Integer& r) { return static_cast<double>(r.max); },
          [](const Enumerated& r) { return r.count == 0 ? 0.0 : static_cast<double>(r.count - 1); },
          [](const Reversed& r) { return r.inner().max(); },
          [](const auto& r) { return r.max; },
      },
      kind_);
}

double ParamRange::normalize(double x) const {
  // Tested before the visit so that a reversed range also gives 0 for NaN; its branch would turn
  // an inner 0 into 1.
  if (std::isnan(x)) return 0.0;
  return std::visit(
      Overloaded{
          [x](const Linear& r) { return normalize_linear(x, r.min, r.max); },
          [x](const Logarithmic& r) {
            // Also keeps log away from zero and negative x, since x must exceed a positive min to
            // get past this line.
            if (x <= r.min || r.min <= 0.0 || r.max <= 0.0 || r.min == r.max) return 0.0;
            if (x >= r.max) return 1.0;
            return clamp01((std::log(x) - std::log(r.min)) / (std::log(r.max) - std::log(r.min)));
          },
          [x](const Skewed& r) {
            if (r.min == r.max) return 0.0;
            return std::pow(normalize_linear(x, r.min, r.max), r.power);
          },
          [x](const SymmetricSkew& r) {
            if (r.min == r.max) return 0.0;
            double t = normalize_linear(x, r.min, r.max);
            // c is the centre's linear position. For -1..1 around 0 with power 2, x = 0.5 has t =
            // 0.75 and c = 0.5, which gives 0.5 + 0.5 * 0.5^2 = 0.625.
            double c = std::max((r.center - r.min) / (r.max - r.min), 0.0);
            // A centre at or beyond an end leaves one side without a width to divide by, so the
            // plain line is used.
            if (c <= 0.0 || c >= 1.0) return t;
            if (t > c) return 0.5 + 0.5 * std::pow((t - c) / (1.0 - c), r.power);
            return 0.5 * (1.0 - std::pow((c - t) / c, r.power));
          },
          [x](const Integer& r) {
            return normalize_linear(x, static_cast<double>(r.min), static_cast<double>(r.max));
          },
          [x](const Enumerated& r) {
            if (r.count < 2) return 0.0;
            return clamp01(x / static_cast<double>(r.count - 1));
          },
          // Not clamped again: the inner value already is.
          [x](const Reversed& r) { return 1.0 - r.inner().normalize(x); },
      },
      kind_);
}

double ParamRange::denormalize(double n) const {
  double t = std::isnan(n) ? 0.0 : clamp01(n);
  const ParamRange* range = this;
  // Each reversed layer flips t, so two layers cancel out, and the visit below meets the innermost
  // range.
  while (const auto* reversed = std::get_if<Reversed>(&range->kind_)) {
    t = clamp01(1.0 - t);
    range = &reversed->inner();
  }
  return std::visit(
      Overloaded{
          [t](const Linear& r) { return r.min + t * (r.max - r.min); },
          [t](const Logarithmic& r) {
            if (r.min <= 0.0 || r.max <= 0.0 || r.min == r.max) return r.min;
            return std::exp(std::log(r.min) + (std::log(r.max) - std::log(r.min)) * t);
          },
          [t](const Skewed& r) {
            if (r.min == r.max) return r.min;
            return r.min + (r.max - r.min) * std::pow(t, 1.0 / r.power);
          },
          [t](const SymmetricSkew& r) {
            if (r.min == r.max) return r.min;
            double span = r.max - r.min;
            double c = clamp01((r.center - r.min) / span);
            if (c <= 0.0 || c >= 1.0) return r.min + t * span;
            // Undoes the upper half: for -1..1 around 0 with power 2, t = 0.625 gives sqrt(0.25) =
            // 0.5, position 0.75 and value 0.5.
            if (t > 0.5)
              return r.min + (c + (1.0 - c) * std::pow(2.0 * (t - 0.5), 1.0 / r.power)) * span;
            return r.min + (1.0 - std::pow(1.0 - 2.0 * t, 1.0 / r.power)) * c * span;
          },
          [t](const Integer& r) {
            double min = static_cast<double>(r.min);
            double max = static_cast<double>(r.max);
            // 0.5625 of 0..8 is 4.5, which becomes 5.
            return round_half_away(min + t * (max - min));
          },
          [t](const Enumerated& r) {
            if (r.count < 2) return 0.0;
            return round_half_away(t * static_cast<double>(r.count - 1));
          },
          [](const Reversed&) { return 0.0; },  // unwrapped above
      },
      range->kind_);
}

}  // namespace varne
