#include "instrument/core/engine_math.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "framework/core/denormal_guard.h"
#include "instrument/core/tests/special_floats.h"

namespace dobrix {
namespace {

using testing::kInf;
using testing::kNan;

uint32_t bits(float x) { return std::bit_cast<uint32_t>(x); }

// The value, hidden from the compiler, so that a call runs under the current mode rather than
// being folded at compile time.
float o(float x) {
  volatile float v = x;
  return v;
}

// The two four-lane forms: doubles two by two in SSE2 registers, and four at once in AVX2 ones
// (tested only where the machine has AVX2).
constexpr const char* kLaneForms[] = {"sse2", "avx2"};
bool form_usable(std::size_t form) { return form == 0 || emath::kWideLanes; }

struct Unary {
  const char* name;
  float (*scalar)(float);
  __m128 (*lanes[2])(__m128);
  double (*exact)(double);
  // The magnitude below which the accuracy bound holds.
  float domain;
};

// One result of sincos: the sine (part 0) or the cosine (part 1).
template <int Part>
float sincos_part(float x) {
  float s, c;
  emath::sincos(x, s, c);
  return Part == 0 ? s : c;
}
template <int Part, int Form>
__m128 sincos_part(__m128 x) {
  __m128 s, c;
  if (Form == 0) {
    emath::sse2::sincos(x, s, c);
  } else {
    emath::avx2::sincos(x, s, c);
  }
  return Part == 0 ? s : c;
}

const Unary kUnary[] = {
    {"exp",
     emath::exp,
     {emath::sse2::exp, emath::avx2::exp},
     [](double x) { return std::exp(x); },
     kInf},
    {"exp2",
     emath::exp2,
     {emath::sse2::exp2, emath::avx2::exp2},
     [](double x) { return std::exp2(x); },
     kInf},
    {"log",
     emath::log,
     {emath::sse2::log, emath::avx2::log},
     [](double x) { return std::log(x); },
     kInf},
    {"log2",
     emath::log2,
     {emath::sse2::log2, emath::avx2::log2},
     [](double x) { return std::log2(x); },
     kInf},
    {"log10",
     emath::log10,
     {emath::sse2::log10, emath::avx2::log10},
     [](double x) { return std::log10(x); },
     kInf},
    {"sin",
     emath::sin,
     {emath::sse2::sin, emath::avx2::sin},
     [](double x) { return std::sin(x); },
     1.3e7f},
    {"cos",
     emath::cos,
     {emath::sse2::cos, emath::avx2::cos},
     [](double x) { return std::cos(x); },
     1.3e7f},
    {"tan",
     emath::tan,
     {emath::sse2::tan, emath::avx2::tan},
     [](double x) { return std::tan(x); },
     1.3e7f},
    {"sincos.sin",
     sincos_part<0>,
     {sincos_part<0, 0>, sincos_part<0, 1>},
     [](double x) { return std::sin(x); },
     1.3e7f},
    {"sincos.cos",
     sincos_part<1>,
     {sincos_part<1, 0>, sincos_part<1, 1>},
     [](double x) { return std::cos(x); },
     1.3e7f},
    {"tanh",
     emath::tanh,
     {emath::sse2::tanh, emath::avx2::tanh},
     [](double x) { return std::tanh(x); },
     kInf},
    {"asin",
     emath::asin,
     {emath::sse2::asin, emath::avx2::asin},
     [](double x) { return std::asin(x); },
     kInf},
    {"acos",
     emath::acos,
     {emath::sse2::acos, emath::avx2::acos},
     [](double x) { return std::acos(x); },
     kInf},
};

struct Binary {
  const char* name;
  float (*scalar)(float, float);
  __m128 (*lanes[2])(__m128, __m128);
  double (*exact)(double, double);
};

const Binary kBinary[] = {
    {"pow",
     emath::pow,
     {emath::sse2::pow, emath::avx2::pow},
     [](double x, double y) { return std::pow(x, y); }},
    {"atan2",
     emath::atan2,
     {emath::sse2::atan2, emath::avx2::atan2},
     [](double y, double x) { return std::atan2(y, x); }},
    {"hypot",
     emath::hypot,
     {emath::sse2::hypot, emath::avx2::hypot},
     [](double x, double y) { return std::hypot(x, y); }},
};

// The error of `got` in single-precision ulps at the exact value `ref`; 0 when both are the same
// special value, infinite when only one is special.
double ulp_error(float got, double ref, bool flushing) {
  const float rounded = float(ref);
  if (std::isnan(rounded) || std::isnan(got))
    return std::isnan(rounded) == std::isnan(got) ? 0 : kInf;
  if (std::isinf(rounded) || std::isinf(got)) return rounded == got ? 0 : kInf;
  if (got == 0.0f && rounded == 0.0f) return std::signbit(got) == std::signbit(rounded) ? 0 : kInf;
  // Under flush-to-zero a result that would be subnormal is a zero.
  if (flushing && std::fabs(ref) < 0x1p-126) return got == 0.0f ? 0 : kInf;
  const int e = std::max(ref != 0.0 ? std::ilogb(ref) : -126, -126);
  return std::fabs(double(got) - ref) / std::ldexp(1.0, e - 23);
}

// Every n-th float (all signs, magnitudes and specials) and a fine grid where the engine works.
std::vector<float> unary_inputs(float lo, float hi) {
  std::vector<float> v;
  for (uint64_t i = 0; i < (uint64_t(1) << 32); i += 16411)
    v.push_back(std::bit_cast<float>(uint32_t(i)));
  for (int i = 0; i <= 40000; ++i) v.push_back(lo + (hi - lo) * float(i) / 40000.0f);
  for (float x : {0.0f, -0.0f, kInf, -kInf, kNan, -kNan, 1.0f, -1.0f, FLT_MIN, -FLT_MIN,
                  FLT_TRUE_MIN, -FLT_TRUE_MIN, FLT_MAX, -FLT_MAX}) {
    v.push_back(x);
  }
  while (v.size() % 4 != 0) v.push_back(0.5f);
  return v;
}

// A few hundred values of every kind, for the pairs of the two-argument functions.
std::vector<float> binary_axis() {
  std::vector<float> v;
  for (uint64_t i = 0; i < (uint64_t(1) << 32); i += 8388617)
    v.push_back(std::bit_cast<float>(uint32_t(i)));
  for (int i = -40; i <= 40; ++i) v.push_back(float(i) / 8.0f);
  for (float x : {kInf, -kInf, kNan, FLT_MIN, FLT_TRUE_MIN, -FLT_TRUE_MIN, FLT_MAX, 1000.0f, 0.05f,
                  24.0f, 100.0f, 1e10f, -1e10f, 0.99999f, 1.00001f}) {
    v.push_back(x);
  }
  while (v.size() % 4 != 0) v.push_back(2.0f);
  return v;
}

template <class Check>
void in_both_modes(Check check) {
  check(false);
  varne::DenormalGuard flush;
  check(true);
}

// Both four-lane forms give the scalar form's bits and all stay within an ulp of the exact value,
// on every 16411th float and a fine grid of -20..20, with and without flush-to-zero.
TEST(EngineMath, UnaryLanesEqualScalarAndStayWithinAnUlp) {
  if (!emath::kWideLanes) std::cout << "No AVX2 here: its lane form goes untested.\n";
  const std::vector<float> inputs = unary_inputs(-20.0f, 20.0f);
  in_both_modes([&](bool flushing) {
    for (const Unary& f : kUnary) {
      double worst = 0.0;
      float worst_x = 0.0f;
      int differ = 0;
      for (std::size_t i = 0; i < inputs.size(); i += 4) {
        alignas(16) float out[2][4];
        for (std::size_t form = 0; form < 2; ++form)
          if (form_usable(form)) _mm_store_ps(out[form], f.lanes[form](_mm_loadu_ps(&inputs[i])));
        for (std::size_t j = 0; j < 4; ++j) {
          const float x = inputs[i + j];
          const float s = f.scalar(x);
          for (std::size_t form = 0; form < 2; ++form) {
            if (form_usable(form) && bits(s) != bits(out[form][j]) && differ++ < 3) {
              ADD_FAILURE() << f.name << "(" << x << "): scalar " << s << ", " << kLaneForms[form]
                            << " lane " << out[form][j];
            }
          }
          if (std::fabs(x) >= f.domain) continue;
          // Under denormals-are-zero a subnormal argument is a zero.
          const double exact =
              f.exact(flushing && std::fabs(x) < FLT_MIN ? 0.0 * double(x) : double(x));
          const double err = ulp_error(s, exact, flushing);
          if (err > worst) {
            worst = err;
            worst_x = x;
          }
        }
      }
      EXPECT_LE(worst, 1.0) << f.name << " at " << worst_x << (flushing ? " (flushing)" : "");
    }
  });
}

// Two and three four-lane calls at once give each call's bits, on every 16411th float and a
// fine grid, with and without flush-to-zero.
TEST(EngineMath, CallsAtOnceEqualEachCallAlone) {
  const std::vector<float> inputs = unary_inputs(-20.0f, 20.0f);
  struct AtOnce {
    const char* name;
    __m128 (*alone)(__m128);
    void (*two)(__m128, __m128, __m128&, __m128&);
    void (*three)(__m128, __m128, __m128, __m128&, __m128&, __m128&);
  };
  const AtOnce forms[] = {
      {"exp", emath::exp, emath::exp, emath::exp},
      {"log", emath::log, emath::log, emath::log},
      {"tanh", emath::tanh, emath::tanh, emath::tanh},
      {"sin", emath::sin, emath::sin, emath::sin},
      {"tan", emath::tan, emath::tan, emath::tan},
  };
  in_both_modes([&](bool flushing) {
    // Call k of three at once (and of two, for k < 2) against the call alone.
    const auto check = [&](const char* name, std::size_t k, __m128 alone, const __m128* two,
                           const __m128* three, int& differ) {
      alignas(16) float want[4], got2[4], got3[4];
      _mm_store_ps(want, alone);
      _mm_store_ps(got2, two[k % 2]);
      _mm_store_ps(got3, three[k]);
      for (std::size_t j = 0; j < 4; ++j) {
        const bool bad =
            bits(got3[j]) != bits(want[j]) || (k < 2 && bits(got2[j]) != bits(want[j]));
        if (bad && differ++ < 3)
          ADD_FAILURE() << name << " at once, call " << k << " lane " << j << ": " << want[j]
                        << " alone, " << got2[j] << " of two, " << got3[j] << " of three"
                        << (flushing ? " (flushing)" : "");
      }
    };
    for (const AtOnce& f : forms) {
      int differ = 0;
      for (std::size_t i = 0; i < inputs.size(); i += 4) {
        // Three neighbouring groups of four, the last wrapping round.
        __m128 x[3];
        for (std::size_t k = 0; k < 3; ++k)
          x[k] = _mm_loadu_ps(&inputs[(i + 4 * k) % inputs.size()]);
        __m128 two[2], three[3];
        f.two(x[0], x[1], two[0], two[1]);
        f.three(x[0], x[1], x[2], three[0], three[1], three[2]);
        for (std::size_t k = 0; k < 3; ++k) check(f.name, k, f.alone(x[k]), two, three, differ);
      }
    }
    // The two-argument forms at once: second arguments from the same inputs three groups on,
    // and constants (pow's exponents the engine uses; atan2's zeros of both signs on the axes).
    struct BinaryAtOnce {
      const char* name;
      __m128 (*alone)(__m128, __m128);
      void (*two)(__m128, __m128, __m128, __m128, __m128&, __m128&);
      void (*three)(__m128, __m128, __m128, __m128, __m128, __m128, __m128&, __m128&, __m128&);
      std::vector<float> seconds;
    };
    const BinaryAtOnce binary[] = {
        {"pow", emath::pow, emath::pow, emath::pow, {0.0f, 0.75f, 1.2f, 1.5f, -3.0f}},
        {"atan2", emath::atan2, emath::atan2, emath::atan2, {0.0f, -0.0f, 1.0f, -1e-30f}},
    };
    for (const BinaryAtOnce& f : binary) {
      int differ = 0;
      for (std::size_t e = 0; e <= f.seconds.size(); ++e) {
        for (std::size_t i = 0; i < inputs.size(); i += 4) {
          __m128 x[3], a[3];
          for (std::size_t k = 0; k < 3; ++k) {
            x[k] = _mm_loadu_ps(&inputs[(i + 4 * k) % inputs.size()]);
            a[k] = e < f.seconds.size()
                       ? _mm_set1_ps(f.seconds[e])
                       : _mm_loadu_ps(&inputs[(i + 4 * k + 12) % inputs.size()]);
          }
          __m128 two[2], three[3];
          f.two(x[0], a[0], x[1], a[1], two[0], two[1]);
          f.three(x[0], a[0], x[1], a[1], x[2], a[2], three[0], three[1], three[2]);
          for (std::size_t k = 0; k < 3; ++k)
            check(f.name, k, f.alone(x[k], a[k]), two, three, differ);
        }
      }
    }
    // pow of four at once against each pow alone: exponents from the same inputs four groups
    // on, and those the engine uses.
    int differ = 0;
    const float powers[] = {0.0f, 0.75f, 1.2f, 1.5f, -3.0f};
    for (std::size_t e = 0; e <= std::size(powers); ++e) {
      for (std::size_t i = 0; i < inputs.size(); i += 4) {
        __m128 x[4], a[4];
        for (std::size_t k = 0; k < 4; ++k) {
          x[k] = _mm_loadu_ps(&inputs[(i + 4 * k) % inputs.size()]);
          a[k] = e < std::size(powers) ? _mm_set1_ps(powers[e])
                                       : _mm_loadu_ps(&inputs[(i + 4 * k + 16) % inputs.size()]);
        }
        __m128 four[4];
        emath::pow(x[0], a[0], x[1], a[1], x[2], a[2], x[3], a[3], four[0], four[1], four[2],
                   four[3]);
        for (std::size_t k = 0; k < 4; ++k) {
          alignas(16) float want[4], got[4];
          _mm_store_ps(want, emath::pow(x[k], a[k]));
          _mm_store_ps(got, four[k]);
          for (std::size_t j = 0; j < 4; ++j)
            if (bits(got[j]) != bits(want[j]) && differ++ < 3)
              ADD_FAILURE() << "pow of four at once, call " << k << " lane " << j << ": "
                            << want[j] << " alone, " << got[j] << " of four"
                            << (flushing ? " (flushing)" : "");
        }
      }
    }
  });
}

// sincos gives the bits of sin and cos called apart, so that a caller that needs both may take
// one reduction for the two without changing a result.
TEST(EngineMath, SincosEqualsSinAndCosApart) {
  const std::vector<float> inputs = unary_inputs(-20.0f, 20.0f);
  in_both_modes([&](bool flushing) {
    int differ = 0;
    for (float x : inputs) {
      float s, c;
      emath::sincos(o(x), s, c);
      if ((bits(s) != bits(emath::sin(o(x))) || bits(c) != bits(emath::cos(o(x)))) &&
          differ++ < 3) {
        ADD_FAILURE() << "sincos(" << x << ") = " << s << ", " << c << "; sin " << emath::sin(x)
                      << ", cos " << emath::cos(x) << (flushing ? " (flushing)" : "");
      }
    }
  });
}

// The power of a magnitude gives pow's bits for |x|, whatever the sign of x (zeros, infinities
// and NaN of both signs among them), and densely where a saw bends its ramp: bases up to about
// 1, exponents 0.15 to 1.
TEST(EngineMath, PowOfAMagnitudeEqualsPowOfTheAbsoluteValue) {
  const std::vector<float> axis = binary_axis();
  std::vector<std::pair<float, float>> pairs;
  for (float x : axis) {
    for (float y : axis) pairs.emplace_back(x, y);
  }
  for (int i = 0; i <= 600; ++i) {
    const float x = std::ldexp(float(i) / 500.0f, -(i % 7) * 3);
    for (int j = 0; j <= 170; ++j) pairs.emplace_back(x, 0.15f + 0.005f * float(j));
  }
  // Bases at the logarithm's halving and table ties, with exponents either side of 1.
  for (uint32_t xb : {0x3F3504F3u, 0x3F3504F4u, 0x3F840000u, 0x3F820000u, 0x3E860000u,
                      0x00800000u, 0x007FFFFFu, 0x7F7FFFFFu}) {
    for (uint32_t yb : {0x3F7FFFFFu, 0x3F800000u, 0x3F800001u, 0xBF800000u, 0xBF800001u}) {
      pairs.emplace_back(std::bit_cast<float>(xb), std::bit_cast<float>(yb));
    }
  }
  in_both_modes([&](bool flushing) {
    int differ = 0;
    for (const auto& [x, y] : pairs) {
      for (float sign : {1.0f, -1.0f}) {
        const float got = emath::pow_abs(o(sign * x), o(y));
        const float want = emath::pow(o(std::fabs(x)), o(y));
        if (bits(got) != bits(want) && differ++ < 3) {
          ADD_FAILURE() << "pow_abs(" << sign * x << ", " << y << ") = " << got << ", pow " << want
                        << (flushing ? " (flushing)" : "");
        }
      }
    }
  });
}

// The logarithm a saw's power starts from the bits of a normal float gives the bits of log2 of
// that float as a double: across every binade, at the halving of the mantissa past sqrt(2), and
// where 32 times the mantissa falls exactly between two table entries (both halves, both
// parities), with and without flush-to-zero.
TEST(EngineMath, LogarithmFromTheBitsOfANormalFloatEqualsLog2) {
  std::vector<uint32_t> fractions;
  for (uint32_t f = 0; f < 0x800000u; f += 977u) fractions.push_back(f);
  for (uint32_t f : {0u, 1u, 0x7FFFFFu, 3474674u, 3474675u, 3474676u, 3474677u}) {
    fractions.push_back(f);
  }
  for (uint32_t q = 0; q < 32; ++q) {
    for (uint32_t shift : {18u, 19u}) {
      const uint32_t tie = (q << shift) + (1u << (shift - 1u));
      for (uint32_t f : {tie - 1u, tie, tie + 1u}) fractions.push_back(f & 0x7FFFFFu);
    }
  }
  in_both_modes([&](bool flushing) {
    int differ = 0;
    for (uint32_t exponent : {1u, 2u, 60u, 126u, 127u, 128u, 200u, 254u}) {
      for (uint32_t f : fractions) {
        const uint32_t xb = (exponent << 23) | f;
        const double got = emath::detail::log2_of_normal(xb);
        const double want = emath::detail::Scalar::log2(double(o(std::bit_cast<float>(xb))));
        if (std::bit_cast<uint64_t>(got) != std::bit_cast<uint64_t>(want) && differ++ < 3) {
          ADD_FAILURE() << "log2 of bits " << std::hex << xb << std::dec << " = " << got
                        << ", log2 " << want << (flushing ? " (flushing)" : "");
        }
      }
    }
  });
}

// The level gain's power of ten and the LFO rate's power of 1000 take pow's own steps for their
// constant bases.
TEST(EngineMath, PowOfAConstantBaseEqualsPow) {
  std::vector<float> inputs = unary_inputs(-60.0f, 60.0f);
  inputs.insert(inputs.end(), {0.0f, -0.0f, 1.0f, -1.0f, 38.5f, -45.0f, 1e-30f, -1e-40f, INFINITY,
                               -INFINITY, NAN});
  const std::vector<float> unit = unary_inputs(0.0f, 1.0f);
  inputs.insert(inputs.end(), unit.begin(), unit.end());
  struct Base {
    float b;
    float (*power)(float);
  };
  static const double base1000 = emath::pow_base(1000.0f);
  static const double base2 = emath::pow_base(1.0001f);
  const Base bases[] = {{10.0f, [](float x) { return emath::pow10(x); }},
                        {1000.0f, [](float x) { return emath::pow_of(base1000, x); }},
                        {1.0001f, [](float x) { return emath::pow_of(base2, x); }}};
  in_both_modes([&](bool flushing) {
    for (const Base& base : bases) {
      int differ = 0;
      for (float x : inputs) {
        const float got = base.power(o(x));
        const float want = emath::pow(base.b, o(x));
        if (bits(got) != bits(want) && differ++ < 3) {
          ADD_FAILURE() << base.b << "^" << x << " = " << got << ", pow " << want
                        << (flushing ? " (flushing)" : "");
        }
      }
    }
  });
}

// Within the clamp of its scaled exponent (|x log2(b) 32| <= 5120), a constant base's power
// without the clamp and the tests gives pow's bits: zeros of both signs, subnormals, the
// level gain's -3..0 and the ends of each base's range.
TEST(EngineMath, PowOfAConstantBaseWithinItsClampEqualsPow) {
  std::vector<float> inputs = unary_inputs(-3.0f, 0.0f);
  const std::vector<float> wide = unary_inputs(-60.0f, 60.0f);
  inputs.insert(inputs.end(), wide.begin(), wide.end());
  inputs.insert(inputs.end(), {1e-30f, -1e-30f, 1e-40f, -1e-40f, 48.1f, -48.1f, 16.0f, -16.0f,
                               1.0e6f, -1.0e6f});
  const float bases[] = {10.0f, 1000.0f, 1.0001f};
  in_both_modes([&](bool flushing) {
    for (const float b : bases) {
      const double base = emath::pow_base(b);
      int taken = 0;
      int differ = 0;
      for (float x : inputs) {
        if (!(std::fabs(double(x) * base) <= 5120.0)) continue;
        ++taken;
        const float got = emath::pow_of_within(base, o(x));
        const float want = emath::pow(b, o(x));
        if (bits(got) != bits(want) && differ++ < 3) {
          ADD_FAILURE() << b << "^" << x << " = " << got << ", pow " << want
                        << (flushing ? " (flushing)" : "");
        }
        // The four-lane form, with x in each lane beside other taken values.
        const int lane = taken % 4;
        alignas(16) float in[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        in[lane] = o(x);
        in[(lane + 1) % 4] = o(-x);
        alignas(16) float out[4];
        _mm_store_ps(out, emath::pow_of_within(base, _mm_load_ps(in)));
        if (bits(out[lane]) != bits(got) && differ++ < 3) {
          ADD_FAILURE() << b << "^" << x << " = " << got << ", lane " << lane << " gives "
                        << out[lane] << (flushing ? " (flushing)" : "");
        }
      }
      EXPECT_GT(taken, 40000) << b;
    }
  });
}

// The forms of `pow_of_within` for several sets of four lanes give the one-set form's bits, set
// by set, for one to nine sets and in place: over the level gain's -3..0 with the ends of the
// clamp, zeros, subnormals, infinities and NaN beside them, with and without flush-to-zero.
TEST(EngineMath, PowOfAConstantBaseWithinItsClampInSetsEqualsOneSet) {
  const double base = emath::pow_base(10.0f);
  std::vector<float> inputs = unary_inputs(-3.0f, 0.0f);
  const float edge = float(5120.0 / base);
  inputs.insert(inputs.end(), {edge, -edge, 0.0f, -0.0f, 1e-40f, -1e-40f, FLT_MIN, kInf, -kInf,
                               kNan, -kNan, 1.0e6f, -1.0e6f, 0.5f, -2.75f});
  while (inputs.size() % 36 != 0) inputs.push_back(-1.0f);
  in_both_modes([&](bool flushing) {
    int differ = 0;
    for (std::size_t sets = 1; sets <= 9; ++sets) {
      for (std::size_t i = 0; i + 4 * sets <= inputs.size(); i += 4 * sets) {
        __m128 x[9], r[3][9];
        for (std::size_t k = 0; k < sets; ++k) x[k] = _mm_loadu_ps(&inputs[i + 4 * k]);
        emath::pow_of_within(base, x, sets, r[0]);
        emath::sse2::pow_of_within(base, x, sets, r[1]);
        for (std::size_t k = 0; k < sets; ++k) r[2][k] = x[k];
        emath::pow_of_within(base, r[2], sets, r[2]);
        for (std::size_t k = 0; k < sets; ++k) {
          alignas(16) float want[4];
          _mm_store_ps(want, emath::pow_of_within(base, x[k]));
          for (std::size_t form = 0; form < 3; ++form) {
            alignas(16) float got[4];
            _mm_store_ps(got, r[form][k]);
            for (std::size_t j = 0; j < 4; ++j) {
              if (bits(got[j]) != bits(want[j]) && differ++ < 3) {
                ADD_FAILURE() << (form == 1 ? "sse2 " : form == 2 ? "in place " : "") << sets
                              << " sets: 10^" << inputs[i + 4 * k + j] << " = " << got[j]
                              << ", one set " << want[j] << (flushing ? " (flushing)" : "");
              }
            }
          }
        }
      }
    }
  });
}

// A power whose exponent the caller keeps gives pow's bits in its scalar form and in its four-lane
// forms, for one to four sets at once and for one base taken to two exponents (each exponent
// paired with the one before): exponents that skip pow's tests of y (the drive's 0.75, 1.2 and
// 1.5, others of both signs, one just off a whole number) and those that take pow itself (whole,
// the least whole float, infinite, NaN), on every 262147th float and a fine grid of 0..1 with
// zeros, subnormals, infinities and NaN of both signs, with and without flush-to-zero.
TEST(EngineMath, PowOfAKeptExponentEqualsPow) {
  std::vector<float> inputs;
  for (uint64_t i = 0; i < (uint64_t(1) << 32); i += 262147)
    inputs.push_back(std::bit_cast<float>(uint32_t(i)));
  for (int i = 0; i <= 16000; ++i) inputs.push_back(float(i) / 16000.0f);
  inputs.insert(inputs.end(), {0.0f, kInf, kNan, 1.0f, FLT_MIN, -FLT_MIN, FLT_TRUE_MIN,
                               -FLT_TRUE_MIN, FLT_MAX, -FLT_MAX});
  inputs.insert(inputs.end(), {-0.0f, 1e-40f, -1e-40f, 0x1p-126f, -0.5f, -1.0f, -kInf, -kNan,
                               0.99999994f, 1.0000001f, 3.0e38f, 7.0f, -2.0f, 0.25f});
  while (inputs.size() % 16 != 0) inputs.push_back(0.5f);
  const float exponents[] = {0.75f, 1.2f, 1.5f,    -0.5f,  2.5f,  -7.25f, 1e-30f,
                             0.0f,  1.2f, 8388607.5f, -0.0f, 1.0f, 2.0f,  -3.0f,
                             0x1p23f, 1e-40f, kInf,   -kInf,  kNan,  0x1p-126f, 1.5f};
  in_both_modes([&](bool flushing) {
    int differ = 0;
    std::vector<float> want(inputs.size()), before(inputs.size());
    const auto expect_bits = [&](const char* form, const std::vector<float>& of, std::size_t i,
                                 float y, float got) {
      if (bits(got) != bits(of[i]) && differ++ < 3)
        ADD_FAILURE() << form << ": pow_to(" << inputs[i] << ", " << y << ") = " << got
                      << ", pow " << of[i] << (flushing ? " (flushing)" : "");
    };
    for (std::size_t e = 0; e < std::size(exponents); ++e) {
      const float y = exponents[e];
      std::swap(want, before);
      for (std::size_t i = 0; i < inputs.size(); ++i) want[i] = emath::pow(o(inputs[i]), o(y));
      for (std::size_t i = 0; i < inputs.size(); ++i)
        expect_bits("scalar", want, i, y, emath::pow_to(o(inputs[i]), o(y)));
      for (std::size_t sets = 1; sets <= 4; ++sets) {
        for (std::size_t i = 0; i + 4 * sets <= inputs.size(); i += 4 * sets) {
          __m128 x[4];
          for (std::size_t k = 0; k < sets; ++k) x[k] = _mm_loadu_ps(&inputs[i + 4 * k]);
          __m128 r[2][4];
          emath::pow_to(x, sets, o(y), r[0]);
          emath::sse2::pow_to(x, sets, o(y), r[1]);
          for (std::size_t form = 0; form < 2; ++form) {
            alignas(16) float got[4];
            for (std::size_t k = 0; k < sets; ++k) {
              _mm_store_ps(got, r[form][k]);
              for (std::size_t j = 0; j < 4; ++j)
                expect_bits(form == 0 ? "lanes" : "sse2 lanes", want, i + 4 * k + j, y, got[j]);
            }
          }
        }
      }
      if (e == 0) continue;
      const float y_before = exponents[e - 1];
      for (std::size_t i = 0; i < inputs.size(); ++i) {
        float got[2];
        emath::pow_to(o(inputs[i]), o(y_before), o(y), got[0], got[1]);
        expect_bits("scalar, two exponents", before, i, y_before, got[0]);
        expect_bits("scalar, two exponents", want, i, y, got[1]);
      }
      for (std::size_t i = 0; i < inputs.size(); i += 4) {
        const __m128 x = _mm_loadu_ps(&inputs[i]);
        __m128 r[2][2];
        emath::pow_to(x, o(y_before), o(y), r[0][0], r[0][1]);
        emath::sse2::pow_to(x, o(y_before), o(y), r[1][0], r[1][1]);
        for (std::size_t form = 0; form < 2; ++form) {
          alignas(16) float got[2][4];
          _mm_store_ps(got[0], r[form][0]);
          _mm_store_ps(got[1], r[form][1]);
          const char* name = form == 0 ? "lanes, two exponents" : "sse2 lanes, two exponents";
          for (std::size_t j = 0; j < 4; ++j) {
            expect_bits(name, before, i + j, y_before, got[0][j]);
            expect_bits(name, want, i + j, y, got[1][j]);
          }
        }
      }
    }
  });
}

// The power 0.75 from square roots gives pow_to's bits in its scalar form and its four-lane form
// (one to four sets): on every 65537th float, a fine grid of 0..1, zeros, subnormals, infinities
// and NaN of both signs, negative bases, and bases whose square-root power rounds to the other
// float than pow's (the midpoint test must send them to pow), with and without flush-to-zero.
TEST(EngineMath, PowThreeQuartersEqualsPow) {
  std::vector<float> inputs;
  for (uint64_t i = 0; i < (uint64_t(1) << 32); i += 65537)
    inputs.push_back(std::bit_cast<float>(uint32_t(i)));
  for (int i = 0; i <= 20000; ++i) inputs.push_back(float(i) / 20000.0f);
  inputs.insert(inputs.end(), {0.0f, -0.0f, kInf, -kInf, kNan, -kNan, 1.0f, -1.0f, FLT_MIN,
                               -FLT_MIN, FLT_TRUE_MIN, -FLT_TRUE_MIN, 1e-40f, FLT_MAX, -FLT_MAX,
                               0.99999994f, 0.2f, -0.25f});
  for (uint32_t xb : {0x3EB7A4F8u, 0x3EC293E2u, 0x3F2D6773u, 0x3F328452u, 0x3E9A783Fu,
                      0x3E897C1Au, 0x28B7A4F8u, 0x0085B1C4u}) {
    inputs.push_back(std::bit_cast<float>(xb));
  }
  while (inputs.size() % 16 != 0) inputs.push_back(0.5f);
  in_both_modes([&](bool flushing) {
    int differ = 0;
    const auto expect_bits = [&](const char* form, std::size_t i, float got) {
      const float want = emath::pow_to(o(inputs[i]), 0.75f);
      if (bits(got) != bits(want) && differ++ < 3)
        ADD_FAILURE() << form << ": pow_three_quarters(" << inputs[i] << ") = " << got
                      << ", pow " << want << (flushing ? " (flushing)" : "");
    };
    for (std::size_t i = 0; i < inputs.size(); ++i)
      expect_bits("scalar", i, emath::pow_three_quarters(o(inputs[i])));
    for (std::size_t sets = 1; sets <= 4; ++sets) {
      for (std::size_t i = 0; i + 4 * sets <= inputs.size(); i += 4 * sets) {
        __m128 x[4], r[4];
        for (std::size_t k = 0; k < sets; ++k) x[k] = _mm_loadu_ps(&inputs[i + 4 * k]);
        emath::pow_three_quarters(x, sets, r);
        alignas(16) float got[4];
        for (std::size_t k = 0; k < sets; ++k) {
          _mm_store_ps(got, r[k]);
          for (std::size_t j = 0; j < 4; ++j) expect_bits("lanes", i + 4 * k + j, got[j]);
        }
      }
    }
  });
}

TEST(EngineMath, BinaryLanesEqualScalarAndStayWithinAnUlp) {
  const std::vector<float> axis = binary_axis();
  in_both_modes([&](bool flushing) {
    for (const Binary& f : kBinary) {
      double worst = 0.0;
      std::string worst_at;
      int differ = 0;
      for (float a : axis) {
        for (std::size_t i = 0; i < axis.size(); i += 4) {
          alignas(16) float out[2][4];
          for (std::size_t form = 0; form < 2; ++form) {
            if (form_usable(form))
              _mm_store_ps(out[form], f.lanes[form](_mm_set1_ps(a), _mm_loadu_ps(&axis[i])));
          }
          for (std::size_t j = 0; j < 4; ++j) {
            const float b = axis[i + j];
            const float s = f.scalar(a, b);
            for (std::size_t form = 0; form < 2; ++form) {
              if (form_usable(form) && bits(s) != bits(out[form][j]) && differ++ < 3) {
                ADD_FAILURE() << f.name << "(" << a << ", " << b << "): scalar " << s << ", "
                              << kLaneForms[form] << " lane " << out[form][j];
              }
            }
            const auto daz = [&](float v) {
              return flushing && std::fabs(v) < FLT_MIN ? 0.0 * double(v) : double(v);
            };
            const double err = ulp_error(s, f.exact(daz(a), daz(b)), flushing);
            if (err > worst) {
              worst = err;
              worst_at = std::to_string(a) + ", " + std::to_string(b);
            }
          }
        }
      }
      EXPECT_LE(worst, 1.0) << f.name << " at " << worst_at << (flushing ? " (flushing)" : "");
    }
  });
}

// Where the result is representable the function gives it exactly; at special values it gives
// what the C library gives, signed zeros included.
TEST(EngineMath, ExactAndSpecialValues) {
  struct Case {
    const char* what;
    float got, expected;
  };
  std::vector<Case> cases = {
      {"exp(0)", emath::exp(o(0.0f)), 1.0f},
      {"exp(-0)", emath::exp(o(-0.0f)), 1.0f},
      {"exp(inf)", emath::exp(o(kInf)), kInf},
      {"exp(-inf)", emath::exp(o(-kInf)), 0.0f},
      {"exp(100)", emath::exp(o(100.0f)), kInf},
      {"exp(-200)", emath::exp(o(-200.0f)), 0.0f},
      {"exp2(-inf)", emath::exp2(o(-kInf)), 0.0f},
      {"exp2(128)", emath::exp2(o(128.0f)), kInf},
      {"log(1)", emath::log(o(1.0f)), 0.0f},
      {"log(0)", emath::log(o(0.0f)), -kInf},
      {"log(-0)", emath::log(o(-0.0f)), -kInf},
      {"log(inf)", emath::log(o(kInf)), kInf},
      {"log(-1)", emath::log(o(-1.0f)), kNan},
      {"log(-inf)", emath::log(o(-kInf)), kNan},
      {"log2(1)", emath::log2(o(1.0f)), 0.0f},
      {"log10(1)", emath::log10(o(1.0f)), 0.0f},
      {"log10(-0)", emath::log10(o(-0.0f)), -kInf},
      {"sin(0)", emath::sin(o(0.0f)), 0.0f},
      {"sin(-0)", emath::sin(o(-0.0f)), -0.0f},
      {"sin(inf)", emath::sin(o(kInf)), kNan},
      {"cos(0)", emath::cos(o(0.0f)), 1.0f},
      {"cos(-0)", emath::cos(o(-0.0f)), 1.0f},
      {"cos(-inf)", emath::cos(o(-kInf)), kNan},
      {"tan(0)", emath::tan(o(0.0f)), 0.0f},
      {"tan(-0)", emath::tan(o(-0.0f)), -0.0f},
      {"tan(inf)", emath::tan(o(kInf)), kNan},
      {"tanh(0)", emath::tanh(o(0.0f)), 0.0f},
      {"tanh(-0)", emath::tanh(o(-0.0f)), -0.0f},
      {"tanh(inf)", emath::tanh(o(kInf)), 1.0f},
      {"tanh(-inf)", emath::tanh(o(-kInf)), -1.0f},
      {"tanh(10)", emath::tanh(o(10.0f)), 1.0f},
      {"asin(-0)", emath::asin(o(-0.0f)), -0.0f},
      {"asin(1)", emath::asin(o(1.0f)), float(M_PI / 2)},
      {"asin(1.5)", emath::asin(o(1.5f)), kNan},
      {"acos(1)", emath::acos(o(1.0f)), 0.0f},
      {"acos(-1)", emath::acos(o(-1.0f)), float(M_PI)},
      {"acos(-inf)", emath::acos(o(-kInf)), kNan},
      {"atan2(0, -0)", emath::atan2(o(0.0f), o(-0.0f)), float(M_PI)},
      {"atan2(-0, -0)", emath::atan2(o(-0.0f), o(-0.0f)), -float(M_PI)},
      {"atan2(-0, 0)", emath::atan2(o(-0.0f), o(0.0f)), -0.0f},
      {"atan2(-0, 1)", emath::atan2(o(-0.0f), o(1.0f)), -0.0f},
      {"atan2(1, -0)", emath::atan2(o(1.0f), o(-0.0f)), float(M_PI / 2)},
      {"atan2(inf, inf)", emath::atan2(o(kInf), o(kInf)), float(M_PI / 4)},
      {"atan2(-inf, -inf)", emath::atan2(o(-kInf), o(-kInf)), float(-3 * M_PI / 4)},
      {"atan2(1, -inf)", emath::atan2(o(1.0f), o(-kInf)), float(M_PI)},
      {"atan2(-1, inf)", emath::atan2(o(-1.0f), o(kInf)), -0.0f},
      {"atan2(nan, 1)", emath::atan2(o(kNan), o(1.0f)), kNan},
      {"hypot(3, 4)", emath::hypot(o(3.0f), o(4.0f)), 5.0f},
      {"hypot(inf, nan)", emath::hypot(o(kInf), o(kNan)), kInf},
      {"hypot(nan, -inf)", emath::hypot(o(kNan), o(-kInf)), kInf},
      {"hypot(-0, 0)", emath::hypot(o(-0.0f), o(0.0f)), 0.0f},
      {"hypot(nan, 1)", emath::hypot(o(kNan), o(1.0f)), kNan},
      {"hypot(max, max)", emath::hypot(o(FLT_MAX), o(FLT_MAX)), kInf},
      {"pow(nan, 0)", emath::pow(o(kNan), o(0.0f)), 1.0f},
      {"pow(1, nan)", emath::pow(o(1.0f), o(kNan)), 1.0f},
      {"pow(-1, inf)", emath::pow(o(-1.0f), o(kInf)), 1.0f},
      {"pow(-1, -inf)", emath::pow(o(-1.0f), o(-kInf)), 1.0f},
      {"pow(-1, nan)", emath::pow(o(-1.0f), o(kNan)), kNan},
      {"pow(-2, 0.5)", emath::pow(o(-2.0f), o(0.5f)), kNan},
      {"pow(-2, 3)", emath::pow(o(-2.0f), o(3.0f)), -8.0f},
      {"pow(-2, -3)", emath::pow(o(-2.0f), o(-3.0f)), -0.125f},
      {"pow(-2, 1e10)", emath::pow(o(-2.0f), o(1e10f)), kInf},
      {"pow(-0, 3)", emath::pow(o(-0.0f), o(3.0f)), -0.0f},
      {"pow(-0, 2)", emath::pow(o(-0.0f), o(2.0f)), 0.0f},
      {"pow(-0, 0.5)", emath::pow(o(-0.0f), o(0.5f)), 0.0f},
      {"pow(-0, -3)", emath::pow(o(-0.0f), o(-3.0f)), -kInf},
      {"pow(-0, -0.5)", emath::pow(o(-0.0f), o(-0.5f)), kInf},
      {"pow(0, -inf)", emath::pow(o(0.0f), o(-kInf)), kInf},
      {"pow(-inf, 3)", emath::pow(o(-kInf), o(3.0f)), -kInf},
      {"pow(-inf, -3)", emath::pow(o(-kInf), o(-3.0f)), -0.0f},
      {"pow(-inf, 0.5)", emath::pow(o(-kInf), o(0.5f)), kInf},
      {"pow(-inf, -2)", emath::pow(o(-kInf), o(-2.0f)), 0.0f},
      {"pow(inf, -1)", emath::pow(o(kInf), o(-1.0f)), 0.0f},
      {"pow(0.5, inf)", emath::pow(o(0.5f), o(kInf)), 0.0f},
      {"pow(0.5, -inf)", emath::pow(o(0.5f), o(-kInf)), kInf},
      {"pow(2, inf)", emath::pow(o(2.0f), o(kInf)), kInf},
      {"pow(-2, -inf)", emath::pow(o(-2.0f), o(-kInf)), 0.0f},
      {"pow(2, 0.5)^2 stays finite", emath::pow(o(FLT_MAX), o(2.0f)), kInf},
      {"pow(1000, 1)", emath::pow(o(1000.0f), o(1.0f)), 1000.0f},
      {"pow(8000, 0)", emath::pow(o(8000.0f), o(0.0f)), 1.0f},
      {"pow(10, -3)", emath::pow(o(10.0f), o(-3.0f)), 0.001f},
      {"pow(2, 0.5)", emath::pow(o(2.0f), o(0.5f)), float(M_SQRT2)},
  };
  for (int i = -149; i <= 127; ++i)
    cases.push_back({"exp2(i)", emath::exp2(o(float(i))), std::ldexp(1.0f, i)});
  for (int i = -149; i <= 127; ++i)
    cases.push_back({"log2(2^i)", emath::log2(o(std::ldexp(1.0f, i))), float(i)});
  float ten = 1.0f;
  for (int i = 0; i <= 10; ++i, ten *= 10.0f)
    cases.push_back({"log10(10^i)", emath::log10(o(ten)), float(i)});
  for (float x : {0.05f, 0.001f, 3.0f, -7.5f, FLT_TRUE_MIN, FLT_MAX, -FLT_MIN, 1e-30f}) {
    cases.push_back({"pow(x, 1)", emath::pow(o(x), o(1.0f)), x});
    cases.push_back({"pow(x, 0)", emath::pow(o(x), o(0.0f)), 1.0f});
    cases.push_back({"pow(1, x)", emath::pow(o(1.0f), o(x)), 1.0f});
    cases.push_back({"pow(x, 2)", emath::pow(o(x), o(2.0f)), x * x});
  }
  for (const Case& c : cases) {
    if (std::isnan(c.expected)) {
      EXPECT_TRUE(std::isnan(c.got)) << c.what << " = " << c.got;
    } else {
      EXPECT_EQ(bits(c.got), bits(c.expected))
          << c.what << " = " << c.got << ", not " << c.expected;
    }
  }
}

// Every NaN result is the one quiet NaN, whatever the NaN that went in.
TEST(EngineMath, NanResultsAreOneNan) {
  const float odd_nan = std::bit_cast<float>(0xffc12345u);
  for (const Unary& f : kUnary) EXPECT_EQ(bits(f.scalar(odd_nan)), 0x7fc00000u) << f.name;
  for (const Binary& f : kBinary) {
    EXPECT_EQ(bits(f.scalar(odd_nan, 0.5f)), 0x7fc00000u) << f.name;
    EXPECT_EQ(bits(f.scalar(0.5f, odd_nan)), 0x7fc00000u) << f.name;
  }
}

// Subnormal arguments count as zero under denormals-are-zero, and subnormal results flush, in the
// scalar form as in the lanes.
TEST(EngineMath, FlushModeTreatsSubnormalsAsZero) {
  varne::DenormalGuard flush;
  EXPECT_EQ(emath::log(o(FLT_TRUE_MIN)), -kInf);
  EXPECT_EQ(bits(emath::sin(o(-FLT_TRUE_MIN))), bits(-0.0f));
  EXPECT_EQ(emath::exp2(o(-140.0f)), 0.0f);
  EXPECT_EQ(emath::exp(o(-100.0f)), 0.0f);
  EXPECT_EQ(emath::pow(o(FLT_TRUE_MIN), o(1.0f)), 0.0f);
}

}  // namespace
}  // namespace dobrix
