#pragma once

// The elementary functions of the engine, written once over the operations of engine_math_ops.h
// and run by both the scalar and the four-lane forms. A single-precision argument is widened to
// double, reduced and put through a short polynomial in double, then rounded once to single: the
// error in double (under 1e-10 relative) is far below a single-precision ulp, so every result is
// the correctly rounded one or, rarely, its neighbour. The operation order is fixed by the source
// (no contraction: the build passes -ffp-contract=off), and nothing calls the C library.
//
// Range reductions are the classic ones: powers of two split off by the round-to-nearest trick
// (adding 1.5 * 2^52) with a table of the 32 fractional powers 2^(j/32); logarithms from exponent
// and mantissa with a table of 1/m near the mantissa and ln(1 + r) for a small r; quarter turns
// taken off with pi/2 in three pieces; arctangents halved twice before a short series. The tables
// replace divisions and long polynomials, which cost the scalar form most of its time.

#include <limits>

#include "instrument/core/engine_math_ops.h"

namespace dobrix::emath_detail {

inline constexpr double kRound = 0x1.8p52;  // x + kRound - kRound rounds x to an integer
inline constexpr double kLn2 = 0x1.62e42fefa39efp-1;
inline constexpr double kLog2e = 0x1.71547652b82fep+0;
inline constexpr double kLog10Of2 = 0x1.34413509f79ffp-2;
inline constexpr double kLog10e = 0x1.bcb7b1526e50ep-2;
inline constexpr double kSqrt2 = 0x1.6a09e667f3bcdp+0;
inline constexpr double kPi = 0x1.921fb54442d18p+1;
inline constexpr double kHalfPi = 0x1.921fb54442d18p+0;
inline constexpr double kTwoOverPi = 0x1.45f306dc9c883p-1;
// pi/2 = kHalfPi1 + kHalfPi2 + kHalfPi3, the first two with 30 significant bits so that k times
// them is exact for |k| < 2^23.
inline constexpr double kHalfPi1 = 0x1.921fb548p+0;
inline constexpr double kHalfPi2 = -0x1.de973dc8p-31;
inline constexpr double kHalfPi3 = -0x1.9d9cceba3f91fp-62;
inline constexpr double kInf = std::numeric_limits<double>::infinity();
inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// The one NaN every result that is a NaN has, whatever NaN went in.
inline constexpr uint32_t kNaNBits = 0x7fc00000u;
inline constexpr uint64_t kSignBit = 0x8000000000000000ull;
inline constexpr double kLn2Over32 = 0x1.62e42fefa39efp-6;
inline constexpr double k32OverLn2 = 0x1.71547652b82fep+5;

// 2^(j/32), j = 0..31.
inline constexpr double kExp2Table[32] = {
    0x1.0000000000000p+0, 0x1.059b0d3158574p+0, 0x1.0b5586cf9890fp+0, 0x1.11301d0125b51p+0,
    0x1.172b83c7d517bp+0, 0x1.1d4873168b9aap+0, 0x1.2387a6e756238p+0, 0x1.29e9df51fdee1p+0,
    0x1.306fe0a31b715p+0, 0x1.371a7373aa9cbp+0, 0x1.3dea64c123422p+0, 0x1.44e086061892dp+0,
    0x1.4bfdad5362a27p+0, 0x1.5342b569d4f82p+0, 0x1.5ab07dd485429p+0, 0x1.6247eb03a5585p+0,
    0x1.6a09e667f3bcdp+0, 0x1.71f75e8ec5f74p+0, 0x1.7a11473eb0187p+0, 0x1.82589994cce13p+0,
    0x1.8ace5422aa0dbp+0, 0x1.93737b0cdc5e5p+0, 0x1.9c49182a3f090p+0, 0x1.a5503b23e255dp+0,
    0x1.ae89f995ad3adp+0, 0x1.b7f76f2fb5e47p+0, 0x1.c199bdd85529cp+0, 0x1.cb720dcef9069p+0,
    0x1.d5818dcfba487p+0, 0x1.dfc97337b9b5fp+0, 0x1.ea4afa2a490dap+0, 0x1.f50765b6e4540p+0};
// For i = 23..45, the mantissa m in sqrt(1/2)..sqrt(2) times 32 rounded: c = 32/i rounded to 24
// bits, so that m c is exact, and -ln(c); entry i - 23.
inline constexpr double kLogScale[23] = {
    0x1.642c860000000p+0, 0x1.5555560000000p+0, 0x1.47ae140000000p+0, 0x1.3b13b20000000p+0,
    0x1.2f684c0000000p+0, 0x1.24924a0000000p+0, 0x1.1a7b960000000p+0, 0x1.1111120000000p+0,
    0x1.0842100000000p+0, 0x1.0000000000000p+0, 0x1.f07c200000000p-1, 0x1.e1e1e20000000p-1,
    0x1.d41d420000000p-1, 0x1.c71c720000000p-1, 0x1.bacf920000000p-1, 0x1.af286c0000000p-1,
    0x1.a41a420000000p-1, 0x1.99999a0000000p-1, 0x1.8f9c180000000p-1, 0x1.8618620000000p-1,
    0x1.7d05f40000000p-1, 0x1.745d180000000p-1, 0x1.6c16c20000000p-1};
inline constexpr double kLogOfScale[23] = {-0x1.522ae1b38a3d5p-2, -0x1.269623134db8ap-2,
                                           -0x1.f991c3cb3b370p-3, -0x1.a93ed8c8ad9cap-3,
                                           -0x1.5bf407b543db1p-3, -0x1.1178ee227e458p-3,
                                           -0x1.9335e4d594988p-4, -0x1.08599959e39a5p-4,
                                           -0x1.0415c89e74404p-5, 0x0.0p+0,
                                           0x1.f82990e783380p-6,  0x1.f0a30a01162a7p-5,
                                           0x1.6f0d272e56b4dp-4,  0x1.e27074e2af2e8p-4,
                                           0x1.29552c41ff52ep-3,  0x1.5ff3060a793d5p-3,
                                           0x1.9525a80f456b8p-3,  0x1.c8ff7a79a9a26p-3,
                                           0x1.fb918bd5e3e44p-3,  0x1.1675c97aba611p-2,
                                           0x1.2e8e2bee11d31p-2,  0x1.4618ba21c5ecap-2,
                                           0x1.5d1bda55809d0p-2};

template <class P>
struct Kernels {
  using D = typename P::D;
  using M = typename P::M;
  using U = typename P::U;

  static D abs(D x) { return P::real(P::bits(x) & U(~kSignBit)); }
  // x with the sign bit of s added (x must be positive or +0).
  static D or_sign(D x, D s) { return P::real(P::bits(x) | (P::bits(s) & U(kSignBit))); }
  static M sign_set(D x) { return P::top_bit(P::bits(x)); }
  static M is_nan(D x) { return x != x; }

  // c0 + y (c1 + y (c2 + ...)), from the highest coefficient down.
  template <class... C>
  static D horner(D y, double c0, C... rest) {
    if constexpr (sizeof...(rest) == 0) {
      return D(c0);
    } else {
      return D(c0) + y * horner(y, rest...);
    }
  }

  // 2^(k/32) (1 + e^y - 1) from t = k + kRound and |y| <= ln2/64: the table gives 2^(j/32) for
  // j = k mod 32, the exponent bits 2^floor(k/32), a Taylor polynomial of degree 4 e^y - 1
  // (truncation under 2e-12). Returns the power of two and the table product apart, for tanh.
  static void exp_parts(D t, D y, D& scale, D& table, D& em1) {
    const U b = P::bits(t);
    // floor(k/32) + 1023 in the exponent field: t's low 52 bits hold 2^51 + k.
    scale = P::real(((b >> 5) + U(uint64_t(1023))) << 52);
    table = P::lookup(kExp2Table, b & U(uint64_t(31)));
    em1 = y * horner(y, 1.0, 0.5, 1.0 / 6.0, 1.0 / 24.0);
  }

  // 2^(a / 32) for a = 32 x worked out exactly and within exp2's clamp (|a| <= 5120), with the
  // bits exp2(x) has before it is narrowed: exp2's steps with its argument taken in 32nds.
  // Scaling by a power of two is exact, so every difference and product below has the bits of
  // its unscaled twin, and the chain of dependent steps (which a per-sample caller waits on) is
  // three operations shorter. Inline, as the caller waits on it.
  [[gnu::always_inline]] static D exp2_steps_of_32nds(D a) {
    const D t = a + D(kRound);
    const D r = (a - (t - D(kRound))) * D(kLn2Over32);
    D scale, table, em1;
    exp_parts(t, r, scale, table, em1);
    // The power of two first, off the chain: (table + table em1) scale, exactly.
    const D scaled = table * scale;
    return scaled + scaled * em1;
  }

  // 2^x, x clamped to +-160 (beyond single precision either way); NaN stays NaN.
  static D exp2(D x) {
    x = P::min(D(160.0), P::max(D(-160.0), x));
    const D t = x * D(32.0) + D(kRound);
    const D r = x - (t - D(kRound)) * D(1.0 / 32.0);  // exact, |r| <= 1/64
    D scale, table, em1;
    exp_parts(t, r * D(kLn2), scale, table, em1);
    return (table + table * em1) * scale;
  }

  // e^x, x clamped to +-120.
  static D exp(D x) {
    x = P::min(D(120.0), P::max(D(-120.0), x));
    const D t = x * D(k32OverLn2) + D(kRound);
    const D r = x - (t - D(kRound)) * D(kLn2Over32);
    D scale, table, em1;
    exp_parts(t, r, scale, table, em1);
    return (table + table * em1) * scale;
  }

  // tanh for any x: (e^2a - 1) / (e^2a + 1) with a = |x| (at most 20), the sign put back; e^2a - 1
  // is formed without cancellation (it is the polynomial alone while 2a <= ln2/64).
  static D tanh(D x) {
    const D a2 = P::min(D(40.0), abs(x) * D(2.0));
    const D t = a2 * D(k32OverLn2) + D(kRound);
    const D r = a2 - (t - D(kRound)) * D(kLn2Over32);
    D scale, table, em1;
    exp_parts(t, r, scale, table, em1);
    const D big = table * scale;
    const D e = (big - D(1.0)) + big * em1;
    return or_sign(e / (e + D(2.0)), x);
  }

  // For finite x > 0: x = 2^e m with sqrt(1/2) < m <= sqrt(2); returns ln(m) and sets e. With
  // c from the table near 1/m, m c - 1 is exact and small: ln(m) = -ln(c) + ln(1 + (m c - 1)).
  static D log_parts(D x, D& e) {
    const U b = P::bits(x);
    e = P::real((b >> 52) | U(0x4330000000000000ull)) - D(0x1p52 + 1023.0);
    D m = P::real((b & U(0x000FFFFFFFFFFFFFull)) | U(0x3FF0000000000000ull));
    const M high = m > D(kSqrt2);
    m = P::select(high, m * D(0.5), m);
    e = P::select(high, e + D(1.0), e);
    // round(32 m) - 23 (a tie of 32 m goes to the odd neighbour: kRound - 23 is odd).
    const U i = P::bits(m * D(32.0) + D(kRound - 23.0)) & U(uint64_t(63));
    return log_of_mantissa(m, i);
  }
  // ln(m) for m in sqrt(1/2)..sqrt(2) from the index i = round(32 m) - 23 of its table entries.
  static D log_of_mantissa(D m, U i) {
    const D r = m * P::lookup(kLogScale, i) - D(1.0);
    // ln(1 + r) for |r| <= 0.023: Taylor to r^7 (truncation under 3e-12 relative).
    const D p = horner(r, -0.5, 1.0 / 3.0, -0.25, 0.2, -1.0 / 6.0, 1.0 / 7.0);
    return P::lookup(kLogOfScale, i) + (r + r * (r * p));
  }
  // log2 x from the parts x = 2^e m, l = ln(m) that `log_parts` gives.
  static D log2_of_parts(D e, D l) { return e + l * D(kLog2e); }

  // The special values of a logarithm: -inf at zero, +inf at +inf, NaN below zero and at NaN.
  static D log_specials(D x, D r) {
    r = P::select(x == D(0.0), D(-kInf), r);
    r = P::select(x == D(kInf), D(kInf), r);
    return P::select(x >= D(0.0), r, D(kNaN));
  }

  static D log(D x) {
    D e;
    const D l = log_parts(x, e);
    return log_specials(x, e * D(kLn2) + l);
  }
  static D log2(D x) {
    D e;
    const D l = log_parts(x, e);
    return log_specials(x, log2_of_parts(e, l));
  }
  static D log10(D x) {
    D e;
    const D l = log_parts(x, e);
    return log_specials(x, e * D(kLog10Of2) + l * D(kLog10e));
  }

  // log2 |x|, from which pow takes |x|^y = 2^(y log2 |x|).
  static D pow_log(D x) { return log2(abs(x)); }

  // x^y with the special cases of the C library.
  static D pow(D x, D y) {
    const D mag = exp2(y * pow_log(x));
    // Whether y is an integer, and an odd one (parity in bit 0 of the rounded value).
    const D ay = abs(y);
    const D t = ay + D(0x1p52);
    const M big = ay >= D(0x1p52);  // every float this large is an even integer
    const M integral = big || (t - D(0x1p52) == ay);
    const M odd = integral && !big && P::top_bit(P::bits(t) << 63);
    const M negative = sign_set(x);
    D r = P::select(negative && odd, or_sign(mag, D(-1.0)), mag);
    r = P::select(x < D(0.0) && x > D(-kInf) && !integral, D(kNaN), r);
    r = P::select(x == D(-1.0) && ay == D(kInf), D(1.0), r);
    return P::select(x == D(1.0) || y == D(0.0), D(1.0), r);
  }
  // pow(x, y) for a y that is neither whole nor infinite: every test of y in `pow` fails (odd,
  // integral, |y| infinite, y zero), so that of its cases only those of x are left, in its order.
  // With l = pow_log(x), so that a base taken to several such exponents takes one logarithm.
  static D pow_fraction_of_log(D x, D l, D y) {
    const D r = P::select(x < D(0.0) && x > D(-kInf), D(kNaN), exp2(y * l));
    return P::select(x == D(1.0), D(1.0), r);
  }
  static D pow_fraction(D x, D y) { return pow_fraction_of_log(x, pow_log(x), y); }

  // Sine and cosine of x (|x| < 2^23 pi/2 reduced exactly; beyond, the reduced angle is clamped
  // so that the results stay in -1..1) and the quarter turn k, in the low bits of `quarter`.
  static void sincos_reduced(D x, D& s, D& c, U& quarter) {
    const D t = x * D(kTwoOverPi) + D(kRound);
    const D k = t - D(kRound);
    D r = ((x - k * D(kHalfPi1)) - k * D(kHalfPi2)) - k * D(kHalfPi3);
    // In the first quarter x itself, which keeps the sign of a zero (x - (-0) is +0).
    r = P::select(k == D(0.0), x, r);
    r = P::min(D(1.0), P::max(D(-1.0), r));
    quarter = P::bits(t);
    const D r2 = r * r;
    // |r| <= pi/4: Taylor series to r^11 and r^12 (truncation under 1e-11 relative).
    const D ps =
        horner(r2, -1.0 / 6.0, 1.0 / 120.0, -1.0 / 5040.0, 1.0 / 362880.0, -1.0 / 39916800.0);
    s = r * (D(1.0) + r2 * ps);  // a product keeps the sign of a zero r
    const D pc = horner(r2, -0.5, 1.0 / 24.0, -1.0 / 720.0, 1.0 / 40320.0, -1.0 / 3628800.0,
                        1.0 / 479001600.0);
    c = D(1.0) + r2 * pc;
  }
  // v with its sign flipped where bit `bit` of q is set.
  static D flip_by_bit(D v, U q, int bit) {
    return P::real(P::bits(v) ^ ((q << (63 - bit)) & U(kSignBit)));
  }
  static M bit0(U q) { return P::top_bit(q << 63); }

  static D sin(D x) {
    D s, c;
    U q;
    sincos_reduced(x, s, c, q);
    return flip_by_bit(P::select(bit0(q), c, s), q, 1);
  }
  static D cos(D x) {
    D s, c;
    U q;
    sincos_reduced(x, s, c, q);
    return flip_by_bit(P::select(bit0(q), s, c), q + U(uint64_t(1)), 1);
  }
  static void sincos(D x, D& sin_out, D& cos_out) {
    D s, c;
    U q;
    sincos_reduced(x, s, c, q);
    const M odd = bit0(q);
    sin_out = flip_by_bit(P::select(odd, c, s), q, 1);
    cos_out = flip_by_bit(P::select(odd, s, c), q + U(uint64_t(1)), 1);
  }
  static D tan(D x) {
    D s, c;
    U q;
    sincos_reduced(x, s, c, q);
    const M odd = bit0(q);
    const D num = P::select(odd, c, s);
    const D den = P::select(odd, s, c);
    return flip_by_bit(num / den, q, 0);
  }

  // atan(a) for 0 <= a <= 1: two halvings atan(a) = 2 atan(a / (1 + sqrt(1 + a^2))) bring the
  // argument under 0.1, then the series to t^13.
  static D atan_unit(D a) {
    const D t1 = a / (D(1.0) + P::sqrt(D(1.0) + a * a));
    const D t = t1 / (D(1.0) + P::sqrt(D(1.0) + t1 * t1));
    const D s = t * t;
    const D p = horner(s, 1.0 / 3.0, -1.0 / 5.0, 1.0 / 7.0, -1.0 / 9.0, 1.0 / 11.0, -1.0 / 13.0);
    return (t - t * (s * p)) * D(4.0);
  }

  // atan2 with the special cases of the C library.
  static D atan2(D y, D x) {
    const D ax = abs(x);
    const D ay = abs(y);
    const D hi = P::max(ax, ay);
    const D lo = P::min(ax, ay);
    D q = lo / hi;
    q = P::select(hi == D(0.0), D(0.0), q);
    q = P::select(lo == D(kInf), D(1.0), q);
    D a = atan_unit(q);
    a = P::select(ay > ax, D(kHalfPi) - a, a);
    a = P::select(sign_set(x), D(kPi) - a, a);
    a = or_sign(a, y);
    return P::select(is_nan(x) || is_nan(y), D(kNaN), a);
  }

  // asin and acos as the angle of the point (sqrt(1 - x^2), x); NaN outside -1..1.
  static D cos_side(D x) { return P::sqrt((D(1.0) - x) * (D(1.0) + x)); }
  static D asin(D x) { return atan2(x, cos_side(x)); }
  static D acos(D x) { return atan2(cos_side(x), x); }

  // hypot: +inf when either side is infinite, even against a NaN.
  static D hypot(D x, D y) {
    const D r = P::sqrt(x * x + y * y);
    return P::select(abs(x) == D(kInf) || abs(y) == D(kInf), D(kInf), r);
  }
};

}  // namespace dobrix::emath_detail
