#pragma once

// The four-lane forms of the engine's elementary functions that run in AVX2 registers
// (engine_math_avx2.cpp), to be called only where emath::kWideLanes holds; engine_math.h chooses.

#include <xmmintrin.h>

namespace dobrix::emath::avx2 {

__m128 exp(__m128 x);
__m128 exp2(__m128 x);
__m128 log(__m128 x);
__m128 log2(__m128 x);
__m128 log10(__m128 x);
__m128 sin(__m128 x);
__m128 cos(__m128 x);
__m128 tan(__m128 x);
__m128 tanh(__m128 x);
__m128 asin(__m128 x);
__m128 acos(__m128 x);
__m128 pow(__m128 x, __m128 y);
__m128 atan2(__m128 y, __m128 x);
__m128 hypot(__m128 x, __m128 y);
void sincos(__m128 x, __m128& s, __m128& c);
// Two four-lane calls at once: rx = f(x), ry = f(y).
void exp(__m128 x, __m128 y, __m128& rx, __m128& ry);
void log(__m128 x, __m128 y, __m128& rx, __m128& ry);
void tanh(__m128 x, __m128 y, __m128& rx, __m128& ry);
void exp(__m128 x, __m128 y, __m128 z, __m128& rx, __m128& ry, __m128& rz);
void log(__m128 x, __m128 y, __m128 z, __m128& rx, __m128& ry, __m128& rz);
void tanh(__m128 x, __m128 y, __m128 z, __m128& rx, __m128& ry, __m128& rz);

}  // namespace dobrix::emath::avx2
