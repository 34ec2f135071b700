#pragma once

// The four-lane forms of the engine's elementary functions that run in AVX2 registers
// (engine_math_avx2.cpp), to be called only where emath::kWideLanes holds; engine_math.h chooses.

#include <xmmintrin.h>

// The functions of one argument and of two, each as X(name): one list for every form that is
// defined function by function.
#define DOBRIX_EMATH_EACH_UNARY(X) \
  X(exp) X(exp2) X(log) X(log2) X(log10) X(sin) X(cos) X(tan) X(tanh) X(asin) X(acos)
#define DOBRIX_EMATH_EACH_BINARY(X) X(pow) X(atan2) X(hypot)

namespace dobrix::emath::avx2 {

#define DOBRIX_EMATH_UNARY(name) __m128 name(__m128 x);
#define DOBRIX_EMATH_BINARY(name) __m128 name(__m128 a, __m128 b);
DOBRIX_EMATH_EACH_UNARY(DOBRIX_EMATH_UNARY)
DOBRIX_EMATH_EACH_BINARY(DOBRIX_EMATH_BINARY)
#undef DOBRIX_EMATH_UNARY
#undef DOBRIX_EMATH_BINARY
void sincos(__m128 x, __m128& s, __m128& c);
// Two four-lane calls at once: rx = f(x), ry = f(y).
void exp(__m128 x, __m128 y, __m128& rx, __m128& ry);
void log(__m128 x, __m128 y, __m128& rx, __m128& ry);
void tanh(__m128 x, __m128 y, __m128& rx, __m128& ry);
void sin(__m128 x, __m128 y, __m128& rx, __m128& ry);
void tan(__m128 x, __m128 y, __m128& rx, __m128& ry);
void exp(__m128 x, __m128 y, __m128 z, __m128& rx, __m128& ry, __m128& rz);
void log(__m128 x, __m128 y, __m128 z, __m128& rx, __m128& ry, __m128& rz);
void tanh(__m128 x, __m128 y, __m128 z, __m128& rx, __m128& ry, __m128& rz);
void sin(__m128 x, __m128 y, __m128 z, __m128& rx, __m128& ry, __m128& rz);
void tan(__m128 x, __m128 y, __m128 z, __m128& rx, __m128& ry, __m128& rz);
// ln(1 + e^x) of one, two or three sets of four lanes at once, with the bits of the single-
// precision steps log(1.0f + exp(x)) (the four-lane exp, a float sum, the four-lane log), for x
// at most 0 or NaN (elsewhere the results mean nothing): the sum lies in 1..2 there, so the
// logarithm takes none of its special cases but a NaN.
__m128 log1p_exp(__m128 x);
void log1p_exp(__m128 x, __m128 y, __m128& rx, __m128& ry);
void log1p_exp(__m128 x, __m128 y, __m128 z, __m128& rx, __m128& ry, __m128& rz);
// Two, three or four four-lane powers at once: rx = pow(x, a), ry = pow(y, b) (and rz = pow(z, c),
// rw = pow(w, d)).
void pow(__m128 x, __m128 a, __m128 y, __m128 b, __m128& rx, __m128& ry);
void pow(__m128 x, __m128 a, __m128 y, __m128 b, __m128 z, __m128 c, __m128& rx, __m128& ry,
         __m128& rz);
void pow(__m128 x, __m128 a, __m128 y, __m128 b, __m128 z, __m128 c, __m128 w, __m128 d,
         __m128& rx, __m128& ry, __m128& rz, __m128& rw);
// pow(x[i], y) into r[i] for `sets` (1 to 4) sets of four lanes, their chains interleaved, with
// one exponent y for every lane that is neither whole nor infinite (`Kernels::pow_fraction`).
void pow_fraction(const __m128* x, int sets, double y, __m128* r);
// r1 = pow(x, y1) and r2 = pow(x, y2), for exponents neither whole nor infinite: one logarithm
// of x, the two powers' chains interleaved.
void pow_fraction(__m128 x, double y1, double y2, __m128& r1, __m128& r2);
// The four-lane `pow_of_within` of `sets` sets: r[i] = pow_of_within(base, x[i]) (r may be x).
void pow_of_within(double base, const __m128* x, int sets, __m128* r);
// Two or three four-lane arc tangents at once: rx = atan2(y, x), ry = atan2(v, u) (and
// rz = atan2(t, s)).
void atan2(__m128 y, __m128 x, __m128 v, __m128 u, __m128& rx, __m128& ry);
void atan2(__m128 y, __m128 x, __m128 v, __m128 u, __m128 t, __m128 s, __m128& rx, __m128& ry,
           __m128& rz);

}  // namespace dobrix::emath::avx2
